// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a transfer's body collects while it arrives, apart from the transfers
// themselves: how a long body is held decides the transport's memory and copying.

#include "internal.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace market {

// Bodies larger than this are refused: no answer of the service comes near it, and
// a misbehaving server must not fill the memory.
inline constexpr std::size_t kMaxBody = 64u << 20;

// The body as it arrives. Past the first megabyte it is kept in pieces of a megabyte
// and joined once at the end: a growing string would copy itself at every doubling
// and hold up to twice the body meanwhile, where a long price history is tens of
// megabytes.
class Sink {
public:
    // False when the body would pass kMaxBody.
    bool append(const char* data, std::size_t n) {
        if (size_ + n > kMaxBody) return false;
        if (pieces_.empty()) {
            pieces_.emplace_back();  // grows as any string up to a piece's size
        } else if (const std::string& last = pieces_.back();
                   last.size() + n > std::max(kPiece, last.capacity())) {
            pieces_.emplace_back().reserve(std::max(n, kPiece));
        }
        pieces_.back().append(data, n);
        size_ += n;
        return true;
    }

    // The whole body; each piece is freed as soon as it is copied.
    std::string take() {
        if (pieces_.size() == 1) return std::move(pieces_.front());
        std::string body;
        body.reserve(size_);
        for (std::string& piece : pieces_) {
            body += piece;
            std::string().swap(piece);
        }
        pieces_.clear();
        return body;
    }

    bool too_large = false;

private:
    static constexpr std::size_t kPiece = 1u << 20;
    std::vector<std::string> pieces_;
    std::size_t size_ = 0;
};

}  // namespace market

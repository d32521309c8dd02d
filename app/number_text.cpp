#include "app/number_text.h"

QString group_thousands(std::string_view number) {
    QString out;
    std::size_t p = 0;
    if (p < number.size() && number[p] == '-') out += QLatin1Char(number[p++]);
    std::size_t int_end = p;
    while (int_end < number.size() && number[int_end] >= '0' && number[int_end] <= '9') ++int_end;
    const std::size_t int_len = int_end - p;
    for (std::size_t i = 0; i < int_len; ++i) {
        if (i > 0 && (int_len - i) % 3 == 0) out += QLatin1Char(',');
        out += QLatin1Char(number[p + i]);
    }
    out += QLatin1String(number.substr(int_end));
    return out;
}

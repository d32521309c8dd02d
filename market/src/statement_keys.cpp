// SPDX-License-Identifier: GPL-3.0-or-later
// Metric keys of the fundamentals time series, per statement, in display order.
//
// The service does not document them; the lists hold every key its answers are known
// to carry. They read top-down (cash and revenue first, totals after their parts);
// industry-specific income items (insurance, banking) and rarely seen keys follow at
// the end.

#include <iterator>
#include <string_view>

#include "market/readers.h"

namespace market {
namespace {

// The keys run on from line to line in their order; clang-format would give each a
// line of its own.
// clang-format off

// 146 keys.
constexpr std::string_view k_income[] = {
    "TotalRevenue", "OperatingRevenue", "ExciseTaxes", "CostOfRevenue", "GrossProfit",
    "SalariesAndWages", "RentAndLandingFees", "InsuranceAndClaims", "OtherGandA",
    "GeneralAndAdministrativeExpense", "SellingAndMarketingExpense",
    "SellingGeneralAndAdministration", "ResearchAndDevelopment", "DepreciationIncomeStatement",
    "AmortizationOfIntangiblesIncomeStatement", "Amortization",
    "DepreciationAndAmortizationInIncomeStatement", "DepletionIncomeStatement",
    "DepreciationAmortizationDepletionIncomeStatement", "ProvisionForDoubtfulAccounts",
    "OtherTaxes", "OtherOperatingExpenses", "OperatingExpense", "OperatingIncome",
    "InterestIncomeNonOperating", "InterestExpenseNonOperating", "TotalOtherFinanceCost",
    "NetNonOperatingInterestIncomeExpense", "GainOnSaleOfSecurity", "EarningsFromEquityInterest",
    "SecuritiesAmortization", "RestructuringAndMergernAcquisition", "ImpairmentOfCapitalAssets",
    "WriteOff", "OtherSpecialCharges", "GainOnSaleOfBusiness", "GainOnSaleOfPPE",
    "SpecialIncomeCharges", "OtherNonOperatingIncomeExpenses", "OtherIncomeExpense", "PretaxIncome",
    "TaxProvision", "EarningsFromEquityInterestNetOfTax", "NetIncomeContinuousOperations",
    "NetIncomeDiscontinuousOperations", "NetIncomeExtraordinary",
    "NetIncomeFromTaxLossCarryforward", "NetIncomeIncludingNoncontrollingInterests",
    "MinorityInterests", "NetIncome", "PreferredStockDividends", "OtherunderPreferredStockDividend",
    "NetIncomeCommonStockholders", "AverageDilutionEarnings", "DilutedNIAvailtoComStockholders",
    "BasicContinuousOperations", "BasicDiscontinuousOperations", "BasicExtraordinary",
    "BasicAccountingChange", "TaxLossCarryforwardBasicEPS", "BasicEPSOtherGainsLosses", "BasicEPS",
    "DilutedContinuousOperations", "DilutedDiscontinuousOperations", "DilutedExtraordinary",
    "DilutedAccountingChange", "TaxLossCarryforwardDilutedEPS", "DilutedEPSOtherGainsLosses",
    "DilutedEPS", "BasicAverageShares", "DilutedAverageShares", "DividendPerShare",
    "TotalOperatingIncomeAsReported", "ReportedNormalizedBasicEPS", "ReportedNormalizedDilutedEPS",
    "RentExpenseSupplemental", "TotalExpenses", "NetIncomeFromContinuingAndDiscontinuedOperation",
    "NormalizedIncome", "ContinuingAndDiscontinuedBasicEPS", "ContinuingAndDiscontinuedDilutedEPS",
    "InterestIncome", "InterestExpense", "NetInterestIncome", "EBIT", "EBITDA",
    "ReconciledCostOfRevenue", "ReconciledDepreciation",
    "NetIncomeFromContinuingOperationNetMinorityInterest", "TotalUnusualItemsExcludingGoodwill",
    "TotalUnusualItems", "NormalizedBasicEPS", "NormalizedDilutedEPS", "NormalizedEBITDA",
    "TaxRateForCalcs", "TaxEffectOfUnusualItems", "TotalMoneyMarketInvestments",
    "InterestIncomeAfterProvisionForLoanLoss", "OtherThanPreferredStockDividend",
    "LossonExtinguishmentofDebt", "IncomefromAssociatesandOtherParticipatingInterests",
    "NonInterestExpense", "Equipment", "NetOccupancyExpense", "CreditLossesProvision",
    "NonInterestIncome", "OtherNonInterestIncome", "GainLossonSaleofAssets",
    "GainonSaleofInvestmentProperty", "GainonSaleofLoans", "ForeignExchangeTradingGains",
    "TradingGainLoss", "InvestmentBankingProfit", "DividendIncome", "FeesAndCommissions",
    "FeesandCommissionExpense", "FeesandCommissionIncome", "OtherCustomerServices", "CreditCard",
    "SecuritiesActivities", "TrustFeesbyCommissions", "ServiceChargeOnDepositorAccounts",
    "TotalPremiumsEarned", "OtherInterestExpense",
    "InterestExpenseForFederalFundsSoldAndSecuritiesPurchaseUnderAgreementsToResell",
    "InterestExpenseForLongTermDebtAndCapitalSecurities", "InterestExpenseForShortTermDebt",
    "InterestExpenseForDeposit", "OtherInterestIncome",
    "InterestIncomeFromFederalFundsSoldAndSecuritiesPurchaseUnderAgreementsToResell",
    "InterestIncomeFromDeposits", "InterestIncomeFromSecurities", "InterestIncomeFromLoansAndLease",
    "InterestIncomeFromLeases", "InterestIncomeFromLoans",
    "DepreciationDepreciationIncomeStatement", "OperationAndMaintenance", "OtherCostofRevenue",
    "ExplorationDevelopmentAndMineralPropertyLeaseExpenses", "LossAdjustmentExpense",
    "NetPolicyholderBenefitsAndClaims", "PolicyholderBenefitsGross", "PolicyholderBenefitsCeded",
    "OccupancyAndEquipment", "ProfessionalExpenseAndContractServicesExpense",
    "OtherNonInterestExpense",
};

// 197 keys.
constexpr std::string_view k_balance[] = {
    "DeferredAssets", "NetLoan", "EquityInvestments", "FixedMaturityInvestments",
    "CashCashEquivalentsAndFederalFundsSold", "CashFinancial", "CashEquivalents",
    "CashAndCashEquivalents", "OtherShortTermInvestments",
    "CashCashEquivalentsAndShortTermInvestments", "GrossAccountsReceivable",
    "AllowanceForDoubtfulAccountsReceivable", "AccountsReceivable", "LoansReceivable",
    "NotesReceivable", "AccruedInterestReceivable", "TaxesReceivable",
    "DuefromRelatedPartiesCurrent", "OtherReceivables", "ReceivablesAdjustmentsAllowances",
    "Receivables", "RawMaterials", "WorkInProcess", "FinishedGoods", "OtherInventories",
    "InventoriesAdjustmentsAllowances", "Inventory", "PrepaidAssets", "RestrictedCash",
    "CurrentDeferredTaxesAssets", "CurrentDeferredAssets", "AssetsHeldForSaleCurrent",
    "HedgingAssetsCurrent", "OtherCurrentAssets", "CurrentAssets", "Properties",
    "LandAndImprovements", "BuildingsAndImprovements", "MachineryFurnitureEquipment",
    "OtherProperties", "ConstructionInProgress", "Leases", "GrossPPE", "AccumulatedDepreciation",
    "NetPPE", "Goodwill", "OtherIntangibleAssets", "GoodwillAndOtherIntangibleAssets",
    "InvestmentProperties", "InvestmentsinSubsidiariesatCost", "InvestmentsinAssociatesatCost",
    "InvestmentsInOtherVenturesUnderEquityMethod", "InvestmentsinJointVenturesatCost",
    "LongTermEquityInvestment", "TradingSecurities",
    "FinancialAssetsDesignatedasFairValueThroughProfitorLossTotal", "AvailableForSaleSecurities",
    "HeldToMaturitySecurities", "InvestmentinFinancialAssets", "OtherInvestments",
    "InvestmentsAndAdvances", "FinancialAssets", "NonCurrentAccountsReceivable",
    "NonCurrentNoteReceivables", "DuefromRelatedPartiesNonCurrent", "NonCurrentDeferredTaxesAssets",
    "NonCurrentDeferredAssets", "NonCurrentPrepaidAssets", "DefinedPensionBenefit",
    "OtherNonCurrentAssets", "TotalNonCurrentAssets", "TotalAssets", "AccountsPayable",
    "IncomeTaxPayable", "TotalTaxPayable", "DividendsPayable", "DuetoRelatedPartiesCurrent",
    "OtherPayable", "Payables", "InterestPayable", "CurrentAccruedExpenses",
    "PayablesAndAccruedExpenses", "CurrentProvisions",
    "PensionandOtherPostRetirementBenefitPlansCurrent", "CurrentNotesPayable", "CommercialPaper",
    "LineOfCredit", "OtherCurrentBorrowings", "CurrentDebt", "CurrentCapitalLeaseObligation",
    "CurrentDebtAndCapitalLeaseObligation", "CurrentDeferredTaxesLiabilities",
    "CurrentDeferredRevenue", "CurrentDeferredLiabilities", "OtherCurrentLiabilities",
    "CurrentLiabilities", "LongTermProvisions", "LongTermDebt", "LongTermCapitalLeaseObligation",
    "LongTermDebtAndCapitalLeaseObligation", "NonCurrentDeferredTaxesLiabilities",
    "NonCurrentDeferredRevenue", "NonCurrentDeferredLiabilities", "TradeandOtherPayablesNonCurrent",
    "DuetoRelatedPartiesNonCurrent", "NonCurrentAccruedExpenses",
    "NonCurrentPensionAndOtherPostretirementBenefitPlans", "EmployeeBenefits",
    "DerivativeProductLiabilities", "PreferredSecuritiesOutsideStockEquity",
    "RestrictedCommonStock", "LiabilitiesHeldforSaleNonCurrent", "OtherNonCurrentLiabilities",
    "TotalNonCurrentLiabilitiesNetMinorityInterest", "TotalLiabilitiesNetMinorityInterest",
    "LimitedPartnershipCapital", "GeneralPartnershipCapital", "TotalPartnershipCapital",
    "PreferredStock", "CommonStock", "OtherCapitalStock", "CapitalStock", "AdditionalPaidInCapital",
    "RetainedEarnings", "TreasuryStock", "UnrealizedGainLoss", "MinimumPensionLiabilities",
    "ForeignCurrencyTranslationAdjustments", "FixedAssetsRevaluationReserve",
    "OtherEquityAdjustments", "GainsLossesNotAffectingRetainedEarnings", "OtherEquityInterest",
    "StockholdersEquity", "MinorityInterest", "TotalEquityGrossMinorityInterest",
    "TotalCapitalization", "PreferredStockEquity", "CommonStockEquity", "CapitalLeaseObligations",
    "NetTangibleAssets", "WorkingCapital", "InvestedCapital", "TangibleBookValue", "TotalDebt",
    "NetDebt", "ShareIssued", "OrdinarySharesNumber", "PreferredSharesNumber",
    "TreasurySharesNumber", "OtherLiabilities", "LiabilitiesOfDiscontinuedOperations",
    "SubordinatedLiabilities", "AdvanceFromFederalHomeLoanBanks", "TradingLiabilities",
    "DuetoRelatedParties", "SecuritiesLoaned",
    "FederalFundsPurchasedAndSecuritiesSoldUnderAgreementToRepurchase",
    "FinancialInstrumentsSoldUnderAgreementsToRepurchase", "FederalFundsPurchased", "TotalDeposits",
    "NonInterestBearingDeposits", "InterestBearingDepositsLiabilities", "CustomerAccounts",
    "DepositsbyBank", "OtherAssets", "AssetsHeldForSale", "DeferredTaxAssets",
    "DueFromRelatedParties", "AllowanceForNotesReceivable", "GrossNotesReceivable",
    "UnearnedIncome", "AllowanceForLoansAndLeaseLosses", "GrossLoan", "OtherLoanAssets",
    "MortgageLoan", "ConsumerLoan", "CommercialLoan", "LoansHeldForSale", "DerivativeAssets",
    "SecuritiesAndInvestments", "BankOwnedLifeInsurance", "OtherRealEstateOwned",
    "ForeclosedAssets", "CustomerAcceptances", "FederalHomeLoanBankStock", "SecurityBorrowed",
    "MoneyMarketInvestments", "FederalFundsSoldAndSecuritiesPurchaseUnderAgreementsToResell",
    "SecurityAgreeToBeResell", "FederalFundsSold", "RestrictedCashAndInvestments",
    "RestrictedInvestments", "RestrictedCashAndCashEquivalents", "InterestBearingDepositsAssets",
    "CashAndDueFromBanks", "BankIndebtedness", "MineralProperties",
};

// 147 keys.
constexpr std::string_view k_cashflow[] = {
    "ReceiptsfromCustomers", "ReceiptsfromGovernmentGrants",
    "OtherCashReceiptsfromOperatingActivities", "ClassesofCashReceiptsfromOperatingActivities",
    "PaymentstoSuppliersforGoodsandServices", "PaymentsonBehalfofEmployees",
    "OtherCashPaymentsfromOperatingActivities", "ClassesofCashPayments", "DividendsPaidDirect",
    "DividendsReceivedDirect", "InterestPaidDirect", "InterestReceivedDirect",
    "TaxesRefundPaidDirect", "CashFlowsfromusedinOperatingActivitiesDirect",
    "NetIncomeFromContinuingOperations", "GainLossOnSaleOfBusiness", "GainLossOnSaleOfPPE",
    "NetForeignCurrencyExchangeGainLoss", "GainLossOnInvestmentSecurities",
    "EarningsLossesFromEquityInvestments", "PensionAndEmployeeBenefitExpense",
    "OperatingGainsLosses", "Depreciation", "AmortizationOfIntangibles", "AmortizationCashFlow",
    "DepreciationAndAmortization", "Depletion", "DepreciationAmortizationDepletion",
    "DeferredIncomeTax", "DeferredTax", "AmortizationOfSecurities", "AssetImpairmentCharge",
    "ProvisionandWriteOffofAssets", "UnrealizedGainLossOnInvestmentSecurities",
    "StockBasedCompensation", "ExcessTaxBenefitFromStockBasedCompensation", "OtherNonCashItems",
    "ChangesInAccountReceivables", "ChangeInReceivables", "ChangeInInventory",
    "ChangeInPrepaidAssets", "ChangeInIncomeTaxPayable", "ChangeInTaxPayable",
    "ChangeInAccountPayable", "ChangeInDividendPayable", "ChangeInPayable",
    "ChangeInInterestPayable", "ChangeInAccruedExpense", "ChangeInPayablesAndAccruedExpense",
    "ChangeInOtherCurrentAssets", "ChangeInOtherCurrentLiabilities", "ChangeInOtherWorkingCapital",
    "ChangeInWorkingCapital", "DividendPaidCFO", "DividendReceivedCFO", "InterestPaidCFO",
    "InterestReceivedCFO", "TaxesRefundPaid", "CashFlowFromContinuingOperatingActivities",
    "CashFromDiscontinuedOperatingActivities", "OperatingCashFlow", "CapitalExpenditureReported",
    "PurchaseOfPPE", "SaleOfPPE", "NetPPEPurchaseAndSale", "PurchaseOfIntangibles",
    "SaleOfIntangibles", "NetIntangiblesPurchaseAndSale", "PurchaseOfBusiness", "SaleOfBusiness",
    "NetBusinessPurchaseAndSale", "PurchaseOfInvestmentProperties", "SaleOfInvestmentProperties",
    "NetInvestmentPropertiesPurchaseAndSale", "PurchaseOfInvestment", "SaleOfInvestment",
    "NetInvestmentPurchaseAndSale", "DividendsReceivedCFI", "InterestReceivedCFI",
    "NetOtherInvestingChanges", "CashFlowFromContinuingInvestingActivities",
    "CashFromDiscontinuedInvestingActivities", "InvestingCashFlow", "LongTermDebtIssuance",
    "LongTermDebtPayments", "NetLongTermDebtIssuance", "ShortTermDebtIssuance",
    "ShortTermDebtPayments", "NetShortTermDebtIssuance", "NetIssuancePaymentsOfDebt",
    "CommonStockIssuance", "CommonStockPayments", "NetCommonStockIssuance",
    "PreferredStockIssuance", "PreferredStockPayments", "NetPreferredStockIssuance",
    "CommonStockDividendPaid", "PreferredStockDividendPaid", "CashDividendsPaid",
    "ProceedsFromStockOptionExercised", "InterestPaidCFF", "NetOtherFinancingCharges",
    "CashFlowFromContinuingFinancingActivities", "CashFromDiscontinuedFinancingActivities",
    "FinancingCashFlow", "CashFlowFromDiscontinuedOperation",
    "OtherCashAdjustmentInsideChangeinCash", "ChangesInCash", "EffectOfExchangeRateChanges",
    "BeginningCashPosition", "OtherCashAdjustmentOutsideChangeinCash", "EndCashPosition",
    "IncomeTaxPaidSupplementalData", "InterestPaidSupplementalData", "CapitalExpenditure",
    "IssuanceOfCapitalStock", "IssuanceOfDebt", "RepaymentOfDebt", "RepurchaseOfCapitalStock",
    "FreeCashFlow", "AdjustedGeographySegmentData", "DomesticSales", "ForeignSales",
    "IncreaseDecreaseInDeposit", "ChangeInFederalFundsAndSecuritiesSoldForRepurchase",
    "NetProceedsPaymentForLoan", "PaymentForLoans", "ProceedsFromLoans",
    "ProceedsPaymentInInterestBearingDepositsInBank", "IncreaseinInterestBearingDepositsinBank",
    "DecreaseinInterestBearingDepositsinBank",
    "ProceedsPaymentFederalFundsSoldAndSecuritiesPurchasedUnderAgreementToResell", "ChangeInLoans",
    "ChangeInDeferredCharges", "ProvisionForLoanLeaseAndOtherLosses",
    "AmortizationOfFinancingCostsAndDiscounts", "RealizedGainLossOnSaleOfLoansAndLease",
    "AllTaxesPaid", "InterestandCommissionPaid", "CashPaymentsforLoans",
    "CashPaymentsforDepositsbyBanksandCustomers", "CashReceiptsfromFeesandCommissions",
    "CashReceiptsfromSecuritiesRelatedActivities", "CashReceiptsfromLoans",
    "CashReceiptsfromDepositsbyBanksandCustomers", "CashReceiptsfromTaxRefunds",
    "AmortizationAmortizationCashFlow",
};
// clang-format on

}  // namespace

// Hands out one of three lists that live until the program ends, so a caller may hold the
// reference for as long as it likes, and every call for the same kind yields the same vector. The
// order is the arrays' order, and statements.cpp relies on it twice. It writes the keys into the
// request in this order. When it splits them into groups of kKeysPerRequest, it reads the answers
// group by group in that same order, so the first group that fails is the one with the earliest
// keys.
const std::vector<std::string>& statement_keys(StatementKind kind) {
    // Made on first use: a program that never loads a statement never builds them, and
    // none of it runs before the window's first frame.
    static const std::vector<std::string> income(std::begin(k_income), std::end(k_income));
    // The three statics are declared one after another ahead of the switch. Whichever kind the
    // first call asks for, control passes all three declarations, so all three lists are built on
    // that call; later calls find them built and only pick one. C++ runs each such initialisation
    // once even when threads call in together, the others waiting until it is done, so no lock is
    // needed here.
    static const std::vector<std::string> balance(std::begin(k_balance), std::end(k_balance));
    // Each element is a std::string made from one std::string_view of the constexpr arrays.
    // Holding strings rather than views lets the caller join a frequency prefix and a key with
    // operator+, for example "quarterly" and "FreeCashFlow" into "quarterlyFreeCashFlow", the
    // series name the request asks for. The keys are written into the query as they stand, without
    // percent-encoding.
    static const std::vector<std::string> cashflow(std::begin(k_cashflow), std::end(k_cashflow));
    // Every enumerator named here has its own case and there is no default label, so a
    // StatementKind added later but left out of this switch can be flagged by the compiler's
    // switch warnings instead of silently taking the fallback at the end.
    switch (kind) {
        // A list's length sets how many requests a split statement takes: at 60 keys per request,
        // a list of n keys goes out as n/60 groups rounded up, so a list of 146 keys would go as
        // groups of 60, 60 and 26, three requests started together.
        case StatementKind::Income:
            // The reference is to the function-local static itself, not a temporary, so it stays
            // valid after the call returns.
            return income;
        // A longer list means a longer single URL and, once split, more groups: 197 keys would go
        // as 60, 60, 60 and 17, four requests, the first three full.
        case StatementKind::Balance:
            return balance;
        // The prefix the caller puts before each key comes from the frequency, not from this list,
        // so one cash-flow list serves both annual and quarterly requests; 147 keys would be split
        // as 60, 60 and 27.
        case StatementKind::CashFlow:
            return cashflow;
    }
    // Reached only when kind holds a value outside the three enumerators, such as one cast from an
    // out-of-range integer. Returning the income list keeps the function from running off its end,
    // which for a function returning a reference would be undefined behaviour, and hands the
    // caller a list it can still use.
    return income;
}

}  // namespace market

#include "packets/PacketState.h"

PackTotalsRecord PackTotals;
int PackContractKind = 0;
int PackInventoryLength = 0;
int IndividualInfoMode = 0;
int NoAddressFlag = 0;
double DocumentSumR = 0;
double DocumentSumZ = 0;
double DocumentPaidR = 0;
double DocumentPaidZ = 0;
double ComputedInsuranceTotal = 0;
int FirstReportMonth = 1;
int ReportMonthCount = 12;
int MonthHasService[13] = {};
int ApplicationPacketKind = 3;
int InsurerIsEntrepreneur = 0;

// Ids of the common controls' test bundle, shared by the script and the tests.
#define IDS_TIP_SEND 400
#define IDS_TIP_FROM_PARENT 401
#define IDD_PAGE_ONE 500
#define IDD_PAGE_TWO 501
#define IDD_PAGE_THREE 502
#define IDC_PAGE_EDIT 510
#define IDC_PAGE_LABEL 511
#define IDB_STRIP 600

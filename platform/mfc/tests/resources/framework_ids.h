// Ids of the framework tests' bundle, shared by the script and the tests.
#define IDB_BUTTONS 700
#define IDR_MAINBAR 701
#define IDR_FAXBAR 702
#define ID_FILE_NEW 0xE100
#define ID_FILE_OPEN 0xE101
#define ID_FILE_SAVE 0xE103
#define ID_FAX_SEND 0x8001
#define IDC_TIPPED 710
#define ID_INDICATOR_PAGE 0x8010
#define ID_INDICATOR_LINE 0x8011
#define IDD_WIZ_NAME 720
#define IDD_WIZ_COVER 721
#define IDD_WIZ_SUMMARY 722
#define IDC_WIZ_NAME 730
#define IDC_WIZ_NOTE 731
#define IDR_BADBAR 703

// Ids of the fixture script.
#pragma once
// Names the resource numbers that the tests repeat as literals, such as 61457 and 26400, so a
// change here needs the same change there.
#define IDS_HELLO        1
#define IDS_LAST_IN_BLOCK 15
#define IDS_ACCENTED     16
#define IDS_FAR          61457
#define IDD_MAIN         102
#define IDD_EXTENDED     103
#define IDC_NAME         1001
#define IDC_LIST         1002
// Stored in a 16-bit id field, -1 reads back as 0xFFFF.
#define IDC_STATIC       (-1)
#define IDM_MAIN         134
#define IDM_FILE_OPEN    40001
#define IDM_FILE_EXIT    40002
#define IDM_VIEW_BAR     40003
#define IDR_ACCEL        259
#define IDB_LOGO         26400
#define IDI_APP          128
#define IDC_HAND         28020

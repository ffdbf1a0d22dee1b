// Windows and services of the client that other parts build: the start-up reaches each through
// one replaceable entry named after it. The part that builds the real thing installs it; until
// then the stand-in here stays in place, and tests install recording ones.
#pragma once

#include <functional>
#include <memory>

#include "platform/mfc/dialog.h"

// `DialogTest`: the developer dialog for one dialog number; its DoModal result.
using DialogTestSeam = std::function<INT_PTR(int number)>;
// `CVendrixFaxDlg`: the main window, shown modally at the end of the start-up.
using MainWindowSeam = std::function<std::unique_ptr<CDialog>()>;
// `TXCoverPageFile`: opens a stock cover page, localises its texts to the resource library's
// language, writes it back and closes it.
using CoverPageLocaliserSeam = std::function<void(const CString& path)>;
// The repair of a default printer left switched by a conversion that did not finish.
using DefaultPrinterRepairSeam = std::function<void()>;

// Installing an empty seam puts the stand-in back.
void SetDialogTestSeam(DialogTestSeam seam);
void SetMainWindowSeam(MainWindowSeam seam);
void SetCoverPageLocaliserSeam(CoverPageLocaliserSeam seam);
void SetDefaultPrinterRepairSeam(DefaultPrinterRepairSeam seam);

INT_PTR RunDialogTest(int number);
std::unique_ptr<CDialog> CreateVendrixFaxDlg();
void LocaliseCoverPageFile(const CString& path);
void RepairDefaultPrinter();

// The main window's dialog template.
inline constexpr UINT kMainWindowTemplate = 102;

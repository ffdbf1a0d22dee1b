// Windows and services of the client that other parts build: the start-up reaches each through
// one replaceable entry named after it. faxdesk installs the real ones (client/ClientParts.cpp),
// tests install recording ones. An entry left empty does nothing: the developer dialog tells the
// user it is not available, and there is no main window.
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

void SetDialogTestSeam(DialogTestSeam seam);
void SetMainWindowSeam(MainWindowSeam seam);
void SetCoverPageLocaliserSeam(CoverPageLocaliserSeam seam);
void SetDefaultPrinterRepairSeam(DefaultPrinterRepairSeam seam);

INT_PTR RunDialogTest(int number);
// Null when no main window is installed.
std::unique_ptr<CDialog> CreateVendrixFaxDlg();
void LocaliseCoverPageFile(const CString& path);
void RepairDefaultPrinter();

// The main window's dialog template.
inline constexpr UINT kMainWindowTemplate = 102;

#include "client/sending/EditRecipientDialog.h"

EditRecipientDialog::EditRecipientDialog(CWnd* parent) : CDialog(kEditRecipientTemplate, parent) {}

bool EditRecipientDialog::IsChanged() const { return false; }
BOOL EditRecipientDialog::OnInitDialog() { return CDialog::OnInitDialog(); }
BOOL EditRecipientDialog::PreTranslateMessage(MSG* msg) { return CDialog::PreTranslateMessage(msg); }
void EditRecipientDialog::DoDataExchange(CDataExchange* dx) { CDialog::DoDataExchange(dx); }

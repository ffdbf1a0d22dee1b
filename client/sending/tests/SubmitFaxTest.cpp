// Submitting the send wizard against the real server program through the real client library:
// one job per recipient, their times, texts and files, a queued job changed or sent again, and
// what stays when the server or a document refuses. The jobs are read back through the library's
// log walk and, independently, by python3-dbfread; the fax files by libtiff.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <csignal>

#include "client/core/FaxRecordServices.h"
#include "client/core/SubmissionJournal.h"
#include "client/core/UserDefinedData.h"
#include "client/sending/SelectCoverPagePropPage.h"
#include "client/sending/SendFaxPropertySheet.h"
#include "client/sending/SendOptionsPropPage.h"
#include "client/sending/StockTemplates.h"
#include "client/sending/HostFilePath.h"
#include "client/sending/tests/WizardOnSarvane.h"
#include "platform/kernel/clock.h"
#include "tools/testmain/vx_test.h"
#include "tools/xtest/pump_until.h"

VX_TWO_COPIES_OF_THE_RECORD_CODE

namespace vx::client::testing {
namespace {

namespace fs = std::filesystem;

// Real time, moved to a day far ahead so that no job of these cases is ever due at the server.
class FutureClock : public vx::kernel::Clock {
 public:
  explicit FutureClock(vx::kernel::Clock& real) : real_(real), start_(real.MonotonicMs()) {}
  uint64_t MonotonicMs() override { return real_.MonotonicMs(); }
  int64_t UnixMs() override { return kBase + int64_t(real_.MonotonicMs() - start_); }
  static constexpr int64_t kBase = 4'070'952'000'000;  // 2099-01-01 12:00:00 UTC

 private:
  vx::kernel::Clock& real_;
  uint64_t start_;
};

// The sheet with its recipients and documents given by the case, and what it shows recorded.
class ScriptedSheet : public SendFaxPropertySheet {
 public:
  // No cover page unless the case asks for the page's own choice (a stock template).
  explicit ScriptedSheet(bool withCover = false) : SendFaxPropertySheet("Send Fax") {
    AddPage(&recipientsStandIn);
    AddPage(&cover);
    AddPage(&documentsStandIn);
    AddPage(&options);
    if (!withCover) cover.SetCoverSettings(SCoverPageSettings());
  }
  int GetRecipientCount() const override { return int(people.size()); }
  Contact GetRecipient(int index) const override {
    if (onRecipient) onRecipient(index);
    return people[size_t(index)];
  }
  AttachDocList GetDocumentList() const override { return documents; }
  int ShowSubmitMessage(UINT, const CString& text, UINT, UINT) override {
    messages.push_back(text.GetString());
    return IDOK;
  }
  void PrintCopies(const std::vector<LPCVOID>& records) override {
    for (LPCVOID r : records) printed.push_back(RecordGet(r, fsr::kID));
  }

  CVendrixWizardPropertyPage recipientsStandIn;
  SelectCoverPagePropPage cover;
  CVendrixWizardPropertyPage documentsStandIn;
  SendOptionsPropPage options;
  std::vector<Contact> people;
  AttachDocList documents;
  std::function<void(int)> onRecipient;
  std::vector<std::string> messages;
  std::vector<LONG> printed;
};

Contact Person(const std::string& name, const std::string& fax = "555 0142", const std::string& company = "") {
  Contact c;
  c.SetName(name.c_str());
  c.SetFaxNumber(fax.c_str());
  c.SetCompany(company.c_str());
  return c;
}

std::set<std::string> FilesIn(const CString& folder, const std::string& extension) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(HostFilePath(folder)))
    if (entry.path().extension() == extension) names.insert(entry.path().string());
  return names;
}

class Submission : public WizardOnSarvane {
 protected:
  void SetUp() override {
    WizardOnSarvane::SetUp();
    clock_ = std::make_unique<FutureClock>(vx::kernel::CurrentClock());
    vx::kernel::SetClockForTesting(clock_.get());
    for (int index = 0; index < kStockTemplateCount; ++index)
      fs::copy_file(vx::test::BuildPath(std::string("coverpgs/") + kStockTemplates[index].file),
                    HostFilePath(GetStockTemplatePath(index)), fs::copy_options::overwrite_existing);
  }
  void TearDown() override {
    vx::kernel::SetClockForTesting(nullptr);
    WizardOnSarvane::TearDown();
  }

  // A converted one-page document in the test's root.
  AttachDoc Document(const std::string& name, int seed) {
    AttachDoc doc(PageFile(name, 120, seed).c_str(), kDocConverted);
    doc.workPath = doc.path;
    doc.needsConversion = 0;
    return doc;
  }
  static COleDateTime Now() { return COleDateTime::GetCurrentTime(); }

  // Every job of the log by its recipient's name, as python3-dbfread reads them.
  std::map<std::string, std::map<std::string, std::string>> JobsByName() {
    bool ok = false;
    std::map<std::string, std::map<std::string, std::string>> jobs;
    for (auto& row : LogRows(&ok)) jobs[row["DESTNAME"]] = row;
    EXPECT_TRUE(ok);
    return jobs;
  }
  static COleDateTime RowTime(const std::map<std::string, std::string>& row) {
    const std::string d = row.at("SENDDATE"), t = row.at("SENDTIME");
    return COleDateTime(std::stoi(d.substr(0, 4)), std::stoi(d.substr(4, 2)), std::stoi(d.substr(6, 2)),
                        std::stoi(t.substr(0, 2)), std::stoi(t.substr(3, 2)), std::stoi(t.substr(6, 2)));
  }
  static double Seconds(const COleDateTime& a, const COleDateTime& b) { return (a - b).GetTotalSeconds(); }

  std::unique_ptr<FutureClock> clock_;
};

// --- times ------------------------------------------------------------------------------------

TEST_F(Submission, EveryJobOfASubmissionIsSpacedByItsRecipientCount) {
  struct Case {
    int recipients;
    int spacing;
  };
  for (const Case c : {Case{1, 0}, Case{2, 30}, Case{4, 30}, Case{5, 60}, Case{9, 60}, Case{10, 120}}) {
    SCOPED_TRACE(c.recipients);
    ScriptedSheet sheet;
    for (int i = 0; i < c.recipients; ++i) sheet.people.push_back(Person("n" + std::to_string(c.recipients) + "-" + std::to_string(i)));
    const COleDateTime built = Now();
    ASSERT_EQ(sheet.SubmitFax(), 1);
    const COleDateTime done = Now();
    auto jobs = JobsByName();
    for (int i = 0; i < c.recipients; ++i) {
      auto& row = jobs["n" + std::to_string(c.recipients) + "-" + std::to_string(i)];
      ASSERT_FALSE(row.empty()) << i;
      const COleDateTime stamped = RowTime(row);
      // Whole seconds in the log: a second of slack below.
      EXPECT_GE(Seconds(stamped, built), c.spacing - 1) << i << ": the spacing is the same for every job";
      EXPECT_LE(Seconds(stamped, done), c.spacing + 1) << i << ": not multiplied by the index";
      EXPECT_EQ(row["LOG"], "1");
    }
  }
}

TEST_F(Submission, ALaterTimeThatPassedIsKeptForOneRecipientAndSpacedForSeveral) {
  const COleDateTime past(2098, 6, 1, 8, 15, 0);
  for (int recipients : {1, 3}) {
    SCOPED_TRACE(recipients);
    ScriptedSheet sheet;
    sheet.options.m_bSendNow = 0;
    sheet.options.m_laterDate = past;
    sheet.options.m_laterTime = past;
    for (int i = 0; i < recipients; ++i) sheet.people.push_back(Person("later" + std::to_string(recipients) + std::to_string(i)));
    const COleDateTime built = Now();
    ASSERT_EQ(sheet.SubmitFax(), 1);
    auto jobs = JobsByName();
    for (int i = 0; i < recipients; ++i) {
      const COleDateTime stamped = RowTime(jobs["later" + std::to_string(recipients) + std::to_string(i)]);
      if (recipients == 1) {
        EXPECT_EQ(stamped, past);
      } else {
        EXPECT_GE(Seconds(stamped, built), 29);
        EXPECT_LE(Seconds(stamped, built), 40);
      }
    }
  }
}

// --- the record -------------------------------------------------------------------------------

TEST_F(Submission, TheRecordCarriesSenderRecipientAndSettings) {
  const std::string faxId25 = "+49 30 1234 5678 9012 345";
  ASSERT_EQ(faxId25.size(), 25u);
  app_.WriteProfileString("UserInformation", "FaxId", faxId25.c_str());
  app_.WriteProfileString("UserInformation", "Name", "Ada Brindle");
  app_.WriteProfileString("UserInformation", "Company", "Brindle Ltd");
  app_.WriteProfileString("UserInformation", "FaxNumber", "+49 30 123");
  app_.WriteProfileString("UserInformation", "PhoneNumber", "+49 30 124");
  app_.WriteProfileString("UserInformation", "Address", "1 Mill Lane");
  app_.WriteProfileInt("Sending", "Retry", 5);
  app_.WriteProfileInt("Sending", "Wait", 2);
  for (int header : {1, 0}) {
    SCOPED_TRACE(header);
    app_.WriteProfileInt("Sending", "Header", header);
    ScriptedSheet sheet;
    sheet.documents.Append(Document("doc" + std::to_string(header) + ".tif", header));
    const std::string name = "header" + std::to_string(header);
    sheet.people.push_back(Person(name, "555 0199", "Far Company"));
    ASSERT_EQ(sheet.SubmitFax(), 1);

    auto row = JobsByName()[name];
    ASSERT_FALSE(row.empty());
    const LONG id = std::stol(row["ID"]);
    EXPECT_EQ(row["LOCALID"], faxId25.substr(0, 20));
    EXPECT_EQ(row["DESTFAX"], "555 0199");
    EXPECT_EQ(row["TOCOMPANY"], "Far Company");
    EXPECT_EQ(row["FROMLINE"], "Ada Brindle");
    EXPECT_EQ(row["FROMCOMP"], "Brindle Ltd");
    EXPECT_EQ(row["FROMFAX"], "+49 30 123");
    EXPECT_EQ(row["FROMPHON"], "+49 30 124");
    EXPECT_EQ(row["SUBJECT"], "1 Mill Lane");
    EXPECT_EQ(row["RETRIES"], "5");
    EXPECT_EQ(row["RETRYDELAY"], "120");
    EXPECT_EQ(row["SENDRES"], "H");

    ServerRecord stored;
    ASSERT_TRUE(CallFaxLogFind(stored.out(), id) & 0xFFFF);
    // The server hands LocalID back blank-padded to the field's width.
    EXPECT_EQ(std::string(RecordChars(stored.get(), fsr::kLocalID)), faxId25.substr(0, 20));
    EXPECT_EQ(std::string(RecordText(stored.get(), FaxText::kBannerText)), header ? Resource(kBannerText) : "");

    // One fax file in the sending folder with the document's page, as libtiff reads it.
    const CString faxFile = RecordText(stored.get(), FaxText::kFileList);
    EXPECT_EQ(HostFilePath(faxFile).rfind(HostFilePath(GetSendingFolder()), 0), 0u) << faxFile.GetString();
    EXPECT_EQ(engine::testing::ReadWithLibtiff(HostFilePath(faxFile)).size(), 1u);
    UserDefinedData data;
    data.Parse(RecordText(stored.get(), FaxText::kOptionText), kLastUserDataField);
    EXPECT_FALSE(data.IsColorFax());
    EXPECT_EQ(data.GetFlagB(), 1) << "sent now";
    EXPECT_EQ(data.GetFaxSize(), long(fs::file_size(HostFilePath(faxFile))));
    EXPECT_EQ(data.GetDocumentCount(), 1);
  }
}

TEST_F(Submission, ALongFaxIdFillsTheFieldWithItsFirstTwentyCharacters) {
  app_.WriteProfileString("UserInformation", "FaxId", "ABCDEFGHIJKLMNOPQRSTUVWXY");
  ScriptedSheet sheet;
  LPVOID record = SendFaxPropertySheet::BuildSendRecord("", Person("x"), &sheet.cover, &sheet.options,
                                                        AttachDocList(), FALSE, 0);
  ASSERT_NE(record, nullptr);
  const auto* bytes = static_cast<const uint8_t*>(record);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + fsr::kLocalID.offset), fsr::kLocalID.width),
            "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(RecordGet(record, fsr::kReserved76), 0) << "the word after the field stays as the library left it";
  EXPECT_EQ(RecordGet(record, fsr::kReserved78), 60);
  FreeFaxRecord(record);
}

TEST_F(Submission, ACoverPageAloneIsQueuedWithoutAFaxFile) {
  ScriptedSheet sheet(true);
  sheet.cover.SetNote("Only a note");
  sheet.people.push_back(Person("cover only"));
  const auto before = FilesIn(GetSendingFolder(), ".txf");
  ASSERT_TRUE(sheet.cover.IsCoverPageChosen());
  ASSERT_EQ(sheet.SubmitFax(), 1);
  const LONG id = std::stol(JobsByName()["cover only"]["ID"]);
  EXPECT_EQ(StoredText(id, FaxText::kFileList), "");
  EXPECT_EQ(StoredText(id, FaxText::kCoverText), "Only a note");
  const std::string cover = StoredText(id, FaxText::kCoverFile);
  EXPECT_FALSE(cover.empty());
  EXPECT_TRUE(fs::exists(HostFilePath(cover.c_str()))) << cover;
  EXPECT_EQ(FilesIn(GetSendingFolder(), ".txf"), before) << "no fax file made or left behind";
}

// --- a stored job changed or sent again --------------------------------------------------------

class StoredJob : public Submission {
 protected:
  // A queued job whose fax file and cover page file lie in the data folders.
  LONG QueueStored(LONG log = 1) {
    oldFax_ = HostFilePath(GetSendingFolder()) + "stored.txf";
    oldCover_ = HostFilePath(GetCoverPagesFolder()) + "stored.qvc";
    fs::copy_file(PageFile("stored-source" + std::to_string(++stored_) + ".tif", 100, 7), oldFax_);
    fs::copy_file(HostFilePath(GetStockTemplatePath(0)), oldCover_);
    const LONG id = Queue({{FaxText::kDestName, "Stored"}, {FaxText::kFileList, oldFax_}, {FaxText::kCoverFile, oldCover_}}, log);
    return id;
  }
  void Open(ScriptedSheet& sheet, LONG id, bool asNew) {
    ServerRecord stored;
    ASSERT_TRUE(CallFaxLogFind(stored.out(), id) & 0xFFFF);
    sheet.SetSourceRecord(stored.get());
    (asNew ? sheet.m_bSendAsNew : sheet.m_bEditJob) = 1;
    for (const char* name : {"first", "second", "third"}) sheet.people.push_back(Person(name));
    sheet.documents.Append(Document("new.tif", 3));
  }
  std::string oldFax_, oldCover_;
  int stored_ = 0;
};

TEST_F(StoredJob, ChangingItRewritesTheFirstRecipientUnderTheOldIdAndQueuesTheOthers) {
  const LONG id = QueueStored();
  ScriptedSheet sheet;
  Open(sheet, id, false);
  ASSERT_EQ(sheet.SubmitFax(), 1);
  EXPECT_TRUE(sheet.messages.empty());
  auto jobs = JobsByName();
  EXPECT_EQ(jobs.count("Stored"), 0u) << "the stored job became the first recipient's";
  EXPECT_EQ(jobs["first"]["ID"], std::to_string(id));
  EXPECT_EQ(jobs["first"]["LOG"], "1");
  EXPECT_EQ(jobs["first"]["TOTALPAGES"], "0") << "documents without page files count none";
  for (const char* other : {"second", "third"}) {
    ASSERT_FALSE(jobs[other].empty()) << other;
    EXPECT_NE(jobs[other]["ID"], std::to_string(id));
  }
  EXPECT_EQ(jobs.size(), 3u);
  EXPECT_NE(StoredText(id, FaxText::kFileList), oldFax_);
  EXPECT_FALSE(fs::exists(oldFax_)) << "the old fax file goes once the change is stored";
  EXPECT_FALSE(fs::exists(oldCover_));
}

TEST_F(StoredJob, SendingItAgainAsNewLeavesTheStoredJobAlone) {
  const LONG id = QueueStored();
  const std::string before = Stored(id);
  ScriptedSheet sheet;
  Open(sheet, id, true);
  ASSERT_EQ(sheet.SubmitFax(), 1);
  auto jobs = JobsByName();
  EXPECT_EQ(jobs.size(), 4u);
  for (const char* name : {"first", "second", "third"}) EXPECT_NE(jobs[name]["ID"], std::to_string(id)) << name;
  EXPECT_EQ(Stored(id), before);
  EXPECT_TRUE(fs::exists(oldFax_));
  EXPECT_TRUE(fs::exists(oldCover_));
}

TEST_F(StoredJob, AChangeTheServerCannotTakeKeepsTheOldFilesAndSaysSo) {
  struct Case {
    const char* name;
    std::function<void(LONG)> spoil;
    bool oldFaxStays;  // a job deleted from the log takes its fax file with it
  };
  const Case cases[] = {
      {"being sent", [this](LONG id) {
         // The server took the job meanwhile.
         ServerRecord stored;
         ASSERT_TRUE(CallFaxLogFind(stored.out(), id) & 0xFFFF);
         LPVOID copy = CopyFaxRecord(stored.get());
         RecordSet(copy, fsr::kLog, uint16_t(kLogSending));
         ASSERT_TRUE(CallFaxUpdate(copy));
         FreeFaxRecordCopy(copy);
       },
       true},
      {"gone from the log", [](LONG id) { ASSERT_TRUE(CallFaxLogDelete(id, 0) & 0xFFFF); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LONG id = QueueStored();
    ScriptedSheet sheet;
    Open(sheet, id, false);
    sheet.people.resize(1);
    const auto sendingBefore = FilesIn(GetSendingFolder(), ".txf");
    c.spoil(id);
    const std::string before = Stored(id);
    EXPECT_EQ(sheet.SubmitFax(), 0);
    EXPECT_EQ(sheet.messages, std::vector<std::string>{Resource(kChangeRefusedText)});
    EXPECT_EQ(fs::exists(oldFax_), c.oldFaxStays);
    EXPECT_TRUE(fs::exists(oldCover_));
    EXPECT_EQ(Stored(id), before);
    EXPECT_EQ(JobsByName().count("first"), 0u) << "no job made in its place";
    auto sendingAfter = FilesIn(GetSendingFolder(), ".txf");
    if (!c.oldFaxStays) sendingAfter.insert(oldFax_);
    EXPECT_EQ(sendingAfter, sendingBefore) << "the fax file made for the change goes";
    fs::remove(oldFax_);
    fs::remove(oldCover_);
  }
}

// --- failures -----------------------------------------------------------------------------------

TEST_F(Submission, ADocumentFailingForTheSecondRecipientKeepsTheFirstQueued) {
  ScriptedSheet sheet;
  for (int i = 0; i < 3; ++i) sheet.documents.Append(Document("part" + std::to_string(i) + ".tif", i));
  const std::string third = sheet.documents.GetAt(2).workPath.GetString();
  sheet.people = {Person("one"), Person("two"), Person("three")};
  // The third document is spoilt after the first recipient's fax file was made from it, when the
  // first recipient is taken for its job: the second time it is asked for, the first being when
  // the submission notes whom it is for.
  int asked = 0;
  sheet.onRecipient = [&](int index) {
    if (index == 0 && ++asked == 2) std::ofstream(third, std::ios::trunc) << "not a fax";
  };
  const auto before = FilesIn(GetSendingFolder(), ".txf");
  EXPECT_EQ(sheet.SubmitFax(), 1);
  auto jobs = JobsByName();
  ASSERT_FALSE(jobs["one"].empty());
  EXPECT_EQ(jobs["one"]["LOG"], "1");
  EXPECT_EQ(jobs.count("two") + jobs.count("three"), 0u) << "no recipient after the failure is processed";
  CString expected;
  expected.Format(Resource(kDocumentFailedText).c_str(), third.c_str());
  EXPECT_EQ(sheet.messages, std::vector<std::string>{expected.GetString()});
  auto after = FilesIn(GetSendingFolder(), ".txf");
  EXPECT_EQ(after.size(), before.size() + 1) << "the second recipient's partial fax file is gone";
  const std::string first = StoredText(std::stol(jobs["one"]["ID"]), FaxText::kFileList);
  EXPECT_EQ(engine::testing::ReadWithLibtiff(HostFilePath(first.c_str())).size(), 3u);
}

TEST_F(Submission, CopiesArePrintedOfTheQueuedJobs) {
  ScriptedSheet sheet;
  sheet.options.m_bPrintCopy = 1;
  sheet.people = {Person("copy one"), Person("copy two")};
  ASSERT_EQ(sheet.SubmitFax(), 1);
  auto jobs = JobsByName();
  std::vector<std::string> printed;
  for (LONG id : sheet.printed) printed.push_back(std::to_string(id));
  EXPECT_EQ(printed, (std::vector<std::string>{jobs["copy one"]["ID"], jobs["copy two"]["ID"]}));
}

// Printing copies runs at idle priority; the client's priorities come back afterwards.
class PrintingSheet : public SendFaxPropertySheet {
 public:
  PrintingSheet() : SendFaxPropertySheet("Send Fax") {}
  using SendFaxPropertySheet::PrintCopies;
};

TEST_F(Submission, CopiesPrintAtIdlePriorityAndThePrioritiesComeBack) {
  const LONG id = Queue({{FaxText::kDestName, "printed"}, {FaxText::kFileList, PageFile("printed.tif", 80, 3)}});
  ServerRecord record;
  ASSERT_TRUE(CallFaxLogFind(record.out(), id) & 0xFFFF);
  const DWORD processBefore = GetPriorityClass(GetCurrentProcess());
  const int threadBefore = GetThreadPriority(GetCurrentThread());
  DWORD processWhile = 0;
  int threadWhile = 0, asked = 0;
  // The printer choice is the one modal window: note the priorities then, and cancel it.
  vx::user::SetModalTestHook([&](const vx::user::ModalRequest&) -> std::optional<int> {
    ++asked;
    processWhile = GetPriorityClass(GetCurrentProcess());
    threadWhile = GetThreadPriority(GetCurrentThread());
    return IDCANCEL;
  });
  PrintingSheet sheet;
  sheet.PrintCopies({record.get()});
  EXPECT_EQ(asked, 1) << "the user picks the printer";
  EXPECT_EQ(processWhile, DWORD(IDLE_PRIORITY_CLASS));
  EXPECT_EQ(threadWhile, THREAD_PRIORITY_IDLE);
  EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), processBefore);
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), threadBefore);
}

TEST_F(Submission, NothingQueuedKeepsTheWizardOpenWithItsDocuments) {
  StopServer(SIGKILL);
  ScriptedSheet sheet;
  sheet.options.m_bPrintCopy = 1;
  sheet.documents.Append(Document("kept.tif", 4));
  sheet.people = {Person("unreachable one"), Person("unreachable two")};
  EXPECT_EQ(sheet.SubmitFax(), 0);
  ASSERT_EQ(sheet.messages.size(), 2u);
  for (const std::string& message : sheet.messages) {
    EXPECT_EQ(message.rfind(Resource(kNotQueuedText), 0), 0u) << message;
    EXPECT_NE(message.find("unreachable"), std::string::npos) << "the message names whose fax: " << message;
  }
  EXPECT_TRUE(sheet.printed.empty());
  EXPECT_TRUE(fs::exists(HostFilePath(sheet.documents.GetAt(0).workPath)));
}

// --- a client stopped in the middle of a submission ---------------------------------------------

// What a client of its own (a child process) stands on: its settings, texts, server link and folders.
bool ClientOfItsOwn(CWinApp& app) {
  app.SetRegistryKey("VendrixFax");
  AfxSetResourceHandle(LoadLibraryA("Halvyn"));
  vx::user::SetModalTestHook([](const vx::user::ModalRequest&) -> std::optional<int> { return IDOK; });
  return LoadFaxServerLibrary("Corvane", nullptr) && PrepareRootDataFolders();
}

// Submits the converted document args[0] to the recipients args[1...] ("name" then "number"), each
// job taking a while as on a busy machine, until the test kills it.
VX_CHILD(slow_submission) {
  CWinApp app("Brindle");
  if (!ClientOfItsOwn(app)) return 3;
  ScriptedSheet sheet;
  AttachDoc doc(args[0].c_str(), kDocConverted);
  doc.workPath = doc.path;
  doc.needsConversion = 0;
  sheet.documents.Append(doc);
  for (size_t i = 1; i + 1 < args.size(); i += 2) sheet.people.push_back(Person(args[i], args[i + 1]));
  int asked = 0;
  sheet.onRecipient = [&](int) {
    if (++asked > int(sheet.people.size())) Sleep(300);  // the job's own turn, after the note
  };
  sheet.SubmitFax();
  UnloadFaxServerLibrary();
  return 0;
}

// A client that dies as the first of two recipients' jobs goes to the server: just before the
// server has it (args[0] "before") or just after (args[0] "after"), with the fax file args[1]. The
// first recipient's name is longer than the log keeps.
constexpr char kLongName[] = "First in doubt, a recipient whose name runs past the log's column of 64";
VX_CHILD(dies_at_the_first_job) {
  CWinApp app("Brindle");
  if (!ClientOfItsOwn(app)) return 3;
  SubmissionJournal journal("doubt.tif", {{kLongName, "555 0201"}, {"Second in doubt", "555 0202"}});
  LPVOID record = AllocFaxRecord();
  CallFaxInitSendStruct(record);
  SetRecordText(record, FaxText::kDestName, kLongName);
  SetRecordText(record, FaxText::kDestFax, "555 0201");
  SetRecordText(record, FaxText::kFileList, args[1].c_str());
  journal.Queuing(0, record);
  if (args[0] == "after" && CallFaxSchedule(record) <= 0) return 4;
  raise(SIGKILL);
  return 5;
}

class StoppedSubmission : public Submission {
 protected:
  // The notice the next start shows, or "" when it shows none.
  std::string NoticeOfTheNextStart() {
    boxes_.clear();
    ReportInterruptedSubmission();
    EXPECT_LE(boxes_.size(), 1u);
    return boxes_.empty() ? std::string() : boxes_[0].text;
  }
  // How many jobs of the log are for `name`, as python3-dbfread reads the log.
  int JobsFor(const std::string& name) {
    bool ok = false;
    int jobs = 0;
    for (auto& row : LogRows(&ok)) jobs += row["DESTNAME"] == name;
    EXPECT_TRUE(ok);
    return jobs;
  }
};

// The client killed while it queues one job a recipient, with none, some or most of them queued:
// the next start names exactly the recipients the log has no job for, each job is queued once,
// and the start after that says nothing more.
TEST_F(StoppedSubmission, TheNextStartNamesTheRecipientsLeftWithoutAJob) {
  const std::string document = PageFile("killed.tif", 120, 1);
  for (int killAfter : {0, 2, 4}) {
    SCOPED_TRACE("killed with " + std::to_string(killAfter) + " jobs queued");
    std::vector<std::string> args = {document}, names;
    for (int i = 0; i < 6; ++i) {
      names.push_back("Recipient " + std::to_string(killAfter) + "-" + std::to_string(i));
      args.push_back(names.back());
      args.push_back("555 02" + std::to_string(killAfter) + std::to_string(i));
    }
    const LONG before = CallFaxLogGetCount(kLogPending);
    const pid_t child = vx::test::SpawnChild("slow_submission", args);
    ASSERT_GT(child, 0);
    const auto noted = [&] { return !app_.GetProfileString("Submission", "Recipients", "").IsEmpty(); };
    const auto queued = [&] { return CallFaxLogGetCount(kLogPending) - before >= killAfter; };
    EXPECT_TRUE(vx::xtest::PumpUntil([&] { return noted() && queued(); }, 60));
    kill(child, SIGKILL);
    ASSERT_EQ(vx::test::WaitChild(child), 128 + SIGKILL) << "the submission ended before it was killed";

    const std::string notice = NoticeOfTheNextStart();
    int unqueued = 0;
    for (const std::string& name : names) {
      const int jobs = JobsFor(name);
      EXPECT_LE(jobs, 1) << name << " was queued twice";
      const bool named = notice.find(name + " (") != std::string::npos;
      EXPECT_EQ(named, jobs == 0) << name << (jobs ? " has a job and is named" : " has no job and is not named")
                                  << "\n" << notice;
      unqueued += jobs == 0;
    }
    EXPECT_GT(unqueued, 0) << "every job was queued before the kill";
    EXPECT_NE(notice.find("killed.tif"), std::string::npos) << "the notice names the fax's document: " << notice;
    EXPECT_EQ(NoticeOfTheNextStart(), "") << "told twice";
  }
}

// A client that died as a job went to the server, before it heard back: the next start looks for
// that job in the log and names its recipient only when the log lacks it.
TEST_F(StoppedSubmission, AJobTheServerTookJustBeforeTheClientDiedIsNotNamed) {
  const std::string document = PageFile("doubt.tif", 120, 2);
  for (const char* when : {"before", "after"}) {
    SCOPED_TRACE(when);
    const pid_t child = vx::test::SpawnChild("dies_at_the_first_job", {when, document});
    ASSERT_EQ(vx::test::WaitChild(child), 128 + SIGKILL);
    const std::string notice = NoticeOfTheNextStart();
    EXPECT_EQ(notice.find(std::string(kLongName) + " (") != std::string::npos, std::string(when) == "before") << notice;
    EXPECT_NE(notice.find("Second in doubt (555 0202)"), std::string::npos) << notice;
  }
}

// --- the cover's files and the retry settings ---------------------------------------------------

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A cover that cannot be drawn is no cover: the job is refused before it reaches the server, the
// user is told which file cannot be read, and the damaged file is not written into.
TEST_F(Submission, ACoverWhoseTemplateOrLogoCannotBeReadIsRefusedWithAMessage) {
  struct Case {
    const char* name;
    bool logo;  // the damage is to the saved logo, else to the shown template
    std::function<void(const std::string&)> damage;
    UINT message;
  };
  const auto randomBytes = [](const std::string& path) {
    std::string bytes(2000, '\0');
    unsigned seed = 7;
    for (char& c : bytes) c = char((seed = seed * 1103515245u + 12345u) >> 16);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  };
  const Case cases[] = {
      {"missing template", false, [](const std::string& p) { fs::remove(p); }, 32971},
      {"template of random bytes", false, randomBytes, 32971},
      {"template cut short", false, [](const std::string& p) { fs::resize_file(p, fs::file_size(p) * 2 / 3); }, 32971},
      {"empty logo", true, [](const std::string& p) { std::ofstream(p, std::ios::trunc); }, 32972},
      {"logo of random bytes", true, randomBytes, 32972},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int index = 2;
    app_.WriteProfileInt("Wizard", "CoverTmpl", index);
    fs::copy_file(vx::test::BuildPath(std::string("coverpgs/") + kStockTemplates[index].file),
                  HostFilePath(GetStockTemplatePath(index)), fs::copy_options::overwrite_existing);
    const std::string logo = HostFilePath(GetCoverPagesFolder() + "saved.tif");
    fs::copy_file(PageFile("logo-source.tif", 100, 3), logo, fs::copy_options::overwrite_existing);
    app_.WriteProfileString("Sending", "Logo", (GetCoverPagesFolder() + "saved.tif").GetString());
    const std::string damaged = c.logo ? logo : HostFilePath(GetStockTemplatePath(index));
    c.damage(damaged);
    const std::string before = FileBytes(damaged);
    boxes_.clear();
    ScriptedSheet sheet(true);
    sheet.people.push_back(Person(c.name));
    ASSERT_TRUE(sheet.cover.IsCoverPageChosen());
    EXPECT_EQ(sheet.SubmitFax(), 0);
    ASSERT_EQ(boxes_.size(), 1u);
    const std::string said = Resource(c.message);
    EXPECT_EQ(boxes_[0].text.rfind(said.substr(0, said.find("%s")), 0), 0u) << boxes_[0].text;
    EXPECT_NE(boxes_[0].text.find("cannot be read"), std::string::npos) << boxes_[0].text;
    EXPECT_EQ(JobsByName().count(c.name), 0u) << "nothing reached the server";
    EXPECT_EQ(FileBytes(damaged), before) << "the damaged file was written into";
    if (before.empty() && !c.logo) EXPECT_FALSE(fs::exists(damaged)) << "a missing template is not made";
  }
}

// A retry count or wait stored out of range (a settings file edited by hand) is taken as its
// default; as it stood, the server refused every job.
TEST_F(Submission, RetryAndWaitOutOfRangeFallBackToTheirDefaults) {
  struct Case {
    DWORD retry, wait;
    int16_t retries, delay;
  } cases[] = {{0xFFFFFFFF, 0x7FFFFFFF, 3, 180}, {6, 0, 3, 180}, {0, 10, 0, 600}, {5, 1, 5, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.retry << " " << c.wait);
    app_.WriteProfileInt("Sending", "Retry", int(c.retry));
    app_.WriteProfileInt("Sending", "Wait", int(c.wait));
    ScriptedSheet sheet;
    sheet.documents.Append(Document("retry.tif", 5));
    const std::string name = "retry " + std::to_string(c.retry) + " " + std::to_string(c.wait);
    sheet.people.push_back(Person(name));
    ASSERT_EQ(sheet.SubmitFax(), 1) << ::testing::PrintToString(sheet.messages);
    const LONG id = std::stol(JobsByName()[name]["ID"]);
    ServerRecord stored;
    ASSERT_TRUE(CallFaxLogFind(stored.out(), id) & 0xFFFF);
    EXPECT_EQ(RecordGet(stored.get(), fsr::kRetries), c.retries);
    EXPECT_EQ(RecordGet(stored.get(), fsr::kRetryDelay), c.delay);
  }
}

}  // namespace
}  // namespace vx::client::testing

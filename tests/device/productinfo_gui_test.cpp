/*
 * Drives the product information window against a fake module and compares its ten value labels
 * with expected texts, both online and offline. The fixture's show() opens the modal window,
 * copies the labels from inside its event loop and closes it, so each test works on a plain list
 * in label index order. Replies are arranged in the fake engine beforehand, and message boxes are
 * answered and recorded by a script. The last test uses a detached session and checks only the
 * arrangement of frames and labels.
 */
#include "device/AlarmFixture.h"
#include "device/clsPL2Alarm.h"
#include "device/clsPL2Pelta2.h"
#include "device/clsPL2ProductInfo.h"
#include "device/frmProductInfo.h"
#include "support/DetachedSession.h"
#include "support/DeviceFixture.h"
#include "support/ScriptedMessages.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using Fault = FakeQx410Engine::Fault;

Fault fault(Fault::Kind kind, const QString& text) {
    Fault f;
    f.kind = kind;
    f.text = text;
    return f;
}

/// The product information object of a main window online with the fake module.
class ProductInfo : public DeviceFixture<> {
protected:
    ProductInfo() : DeviceFixture(9600) {}
    /// Shows the window as the Tools command does and returns the ten value labels as the user
    /// saw them, then presses Exit.
    QStringList show() {
        QStringList shown;
        bool wasModal = false;
        // Queued before Show() because that call blocks while the modal window is open; the lambda
        // then runs in the window's own event loop. Capturing locals by reference works because
        // they outlive the blocking call.
        QTimer::singleShot(0, [&] {
            frmProductInfo* frm = info.form();
            wasModal = frm->isVisible() && frm->isModal();
            for (int i = 0; i < frmProductInfo::ValueCount; ++i) {
                shown << frm->lblValues(i)->text();
            }
            // Without this click the window would stay open and Show() would not return.
            frm->cmdExit()->click();
        });
        info.Show();
        // Also fails if the lambda did not run before Show() returned, since the flag starts as
        // false.
        EXPECT_TRUE(wasModal);
        EXPECT_FALSE(info.form()->isVisible());
        return shown;
    }

    clsPL2ProductInfo info{state.session()};
    ScriptedMessages script;
};

QStringList designTexts() {
    QStringList texts;
    for (int i = 0; i < frmProductInfo::ValueCount; ++i) {
        texts << frmProductInfo::designText(i);
    }
    return texts;
}

} // namespace

// The facts of two devices as the model tables name them; every value label in index order.
TEST_F(ProductInfo, ShowsEveryFactOfTheConnectedHardware) {
    // Identity values are raw replies, shown holds the label texts. For the first device SVVER
    // "0000001A" becomes "001A" at index 3 and YSPEC "12" becomes "Y12" at index 1, while a
    // special version of "0" reads "Standard". For the second, MTSIZE "75" appears as "07.5"
    // within the motor model.
    const struct {
        const char* name;
        QMap<QString, QString> identity;
        QStringList shown;
    } devices[] = {
        {"400 W incremental",
         {{"VER", "00000003"},
          {"YSPEC", "12"},
          {"SVVER", "0000001A"},
          {"SVYSPEC", "0"},
          {"MTTYPE", "00000102"},
          {"MTSIZE", "40"},
          {"PGTYPE", "00000011"},
          {"PGVER", "00000005"}},
         {"0003", "Y12", "RKTM-04AE", "001A", "Standard", "KVJSH-04AC", "Incremental", "17-Bit", "0005",
          "WBQL-QX410"}},
        {"750 W absolute",
         {{"VER", "00000002"},
          {"YSPEC", "0"},
          {"SVVER", "00000010"},
          {"SVYSPEC", "3"},
          {"MTTYPE", "00000003"},
          {"MTSIZE", "75"},
          {"PGTYPE", "00000111"},
          {"PGVER", "0000000C"}},
         {"0002", "Standard", "RKTM-07.5BE", "0010", "Y3", "KVJGH-07.5B2", "Absolute", "17-Bit", "000C",
          "WBQL-QX410"}},
    };
    for (const auto& device : devices) {
        SCOPED_TRACE(device.name);
        // Both devices set the same eight keys, so nothing of the first identity is left when the
        // second is read.
        for (auto it = device.identity.begin(); it != device.identity.end(); ++it) {
            host.engine().setIdentity(it.key(), it.value());
        }
        goOnline();
        EXPECT_EQ(show(), device.shown);
        EXPECT_TRUE(script.boxes().isEmpty());
        state.Pelta2()->GoOffline();
        state.PostOffline();
    }
}

TEST_F(ProductInfo, OfflineShowsTheDesignTextsWithoutTraffic) {
    // Read once online, then offline: nothing read earlier is shown, nothing is sent.
    goOnline();
    show();
    state.Pelta2()->GoOffline();
    state.PostOffline();
    // Counted after going offline, so that lines sent while online or on disconnecting do not
    // affect the comparison.
    const int before = host.receivedLines().size();
    EXPECT_EQ(show(), designTexts());
    EXPECT_EQ(host.receivedLines().size(), before);
    EXPECT_TRUE(script.boxes().isEmpty());
}

TEST_F(ProductInfo, FailuresAreCollectedInOneMessageAndTheOtherGroupsStillRead) {
    const struct {
        const char* name;
        QStringList failing; // command keys answered without a value
        QString message;
        // Label indices expected to be blank. A failed read also blanks what follows it in its
        // group: VER empties 0 and 1, but YSPEC, read later, empties only 1. Likewise SVYSPEC
        // leaves the amplifier version at index 3 intact, and PGVER leaves 6 and 7.
        QList<int> emptyValues;
    } cases[] = {
        {"option module silent", {"VER"}, "Option Information Error: " + Result::linkText(-5) + "\r", {0, 1}},
        {"all three groups",
         {"YSPEC", "SVVER", "PGVER"},
         "Option Information Error: " + Result::linkText(-5) + "\r" + "Servo and Motor Information Error: " +
             Result::linkText(-5) + "\r" + "Encoder Information Error: " + Result::linkText(-5) + "\r",
         {1, 2, 3, 4, 5, 8}},
        // The amplifier's special version fails: neither model is read in this showing.
        {"amplifier special version",
         {"SVYSPEC"},
         "Servo and Motor Information Error: " + Result::linkText(-5) + "\r",
         {2, 4, 5}},
    };
    goOnline();
    // A showing without faults gives the reference for every label that a case does not list as
    // empty.
    const QStringList full = show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Boxes and faults would otherwise carry over from the previous case and spoil the count
        // of exactly one message.
        script.clear();
        host.engine().clearFaults();
        for (const QString& key : c.failing) {
            host.engine().injectFault(key, fault(Fault::RawReply, "0?"));
        }
        // The answer must be waiting before show(), because the box appears while that call is
        // still running.
        script.answer(vb::vbOK);
        const QStringList shown = show();
        // Stops here on a wrong count, since the next lines index the first box.
        ASSERT_EQ(script.boxes().size(), 1);
        EXPECT_EQ(script.boxes()[0].text, c.message);
        EXPECT_EQ(script.boxes()[0].icon(), vb::vbExclamation);
        // A fact that was not read is empty, never what the earlier showing read.
        for (int i = 0; i < frmProductInfo::ValueCount; ++i) {
            EXPECT_EQ(shown[i], c.emptyValues.contains(i) ? QString() : full[i]) << "value " << i;
        }
    }
}

TEST_F(ProductInfo, ADeviceErrorCodeIsNamedThroughTheAlarmTable) {
    QTemporaryDir dir;
    const QString path = dir.filePath("tempVexInfo.mdb");
    // The number 7 appears in both rows and ties the message text to the alarm code entry.
    AlarmFixture::write(path, {{"Command not found", 7}}, {{7, "A.E4", 0xE40A}});
    auto alarm = std::make_unique<clsPL2Alarm>();
    alarm->DatabasePath(path);
    // Checked before the move, after which the local pointer is empty.
    ASSERT_TRUE(alarm->ReadFromDB());
    state.setAlarm(std::move(alarm));
    goOnline();
    host.engine().injectFault("PGVER", fault(Fault::DeviceError, FakeQx410Engine::UnknownCommand));
    script.answer(vb::vbOK);
    show();
    ASSERT_EQ(script.boxes().size(), 1);
    EXPECT_EQ(script.boxes()[0].text.toStdString(), "Encoder Information Error: Command not found\r");
}

TEST(ProductInfoLayout, FramesHoldTheirFactsInOrder) {
    clsPL2ProductInfo info{detachedSession()};
    frmProductInfo* frm = info.form();
    EXPECT_EQ(frm->windowTitle(), "Product Information");
    EXPECT_EQ(frm->cmdExit()->text(), "E&xit");
    const struct {
        const char* frame;
        const char* title;
        QList<int> values;
    } frames[] = {
        {"Frame1", "Indexer Application Module", {9, 0, 1}},
        {"Frame2", "Servo Amplifier", {2, 3, 4}},
        {"Frame3", "Motor", {5}},
        {"Frame4", "Encoder", {6, 7, 8}},
    };
    // Starting at -1 lets a first frame at y = 0 pass. QRect's bottom is y + height - 1, so a
    // frame at 0 with height 50 ends at 49 and the next must start at 50 or lower, which rules out
    // vertical overlap.
    int previousBottom = -1;
    for (const auto& f : frames) {
        SCOPED_TRACE(f.frame);
        auto* frame = frm->findChild<QGroupBox*>(f.frame);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->title(), f.title);
        EXPECT_GT(frame->y(), previousBottom);
        previousBottom = frame->geometry().bottom();
        // Restarts for each frame because a label's y is relative to its parent. The order of the
        // values list is the order from top to bottom, so label 9 must sit above 0 and 1 in the
        // first frame.
        int previousTop = -1;
        for (int index : f.values) {
            QLabel* value = frm->lblValues(index);
            EXPECT_EQ(value->parentWidget(), frame) << index;
            EXPECT_EQ(value->objectName(), QString("lblValues_%1").arg(index));
            EXPECT_GT(value->y(), previousTop) << index;
            previousTop = value->y();
        }
    }
}

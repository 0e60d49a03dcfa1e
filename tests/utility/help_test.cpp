/*
 * Checks how the help object turns its launch calls into opened URLs and message boxes. A test
 * sets what the fixture allows, calls help(), then compares openedUrls() and the scripted boxes
 * with what it expects. Some tests settle which page a topic number leads to, others inspect the
 * page files beside the library, and the rest cover missing pages, refused opens and the home
 * page. The fixture collects opened URLs across calls, so a test that counts them has to start
 * from an empty list.
 */
#include "platform/MessageBox.h"
#include "platform/UtilityBinding.h"
#include "support/ScriptedMessages.h"
#include "support/TestEnvironment.h"
#include "support/UtilityFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

using namespace Utility;

namespace {
// Derived from the library's location, because the pages lie next to it. The result ends in a
// slash, so callers append a bare file name: a library /opt/x/lib.so gives /opt/x/help/.
QString helpFolder() {
    return QFileInfo(UtilityFixture::libraryPath()).absolutePath() + QStringLiteral("/help/");
}
} // namespace

class HelpLaunching : public UtilityTest {
protected:
    ScriptedMessages script; // any unexpected box fails the test
};

TEST_F(HelpLaunching, TopicsAboveZeroOpenTheirPageOthersTheContents) {
    struct Case {
        QVariantList args; // as a late-bound caller passes them; missing ones count as 0
        QString page;
    };
    // Topic 7 comes with 1234 and topic 13 with 0, yet both open their own page, so the second
    // argument has no part in the page name.
    const Case cases[] = {
        {{7, 1234}, QStringLiteral("topic7.html")}, {{13, 0}, QStringLiteral("topic13.html")},
        {{0, 0}, QStringLiteral("index.html")},     {{-5, 0}, QStringLiteral("index.html")},
        {{}, QStringLiteral("index.html")},
    };
    for (const Case& c : cases) {
        // Installed anew on each pass so the list holds this case's URL alone; URLs add up
        // otherwise, and the size check of 1 would fail on the second case.
        UtilityFixture::install();
        QVariantList args = c.args;
        // Goes through Invoke with an argument list, so that short and empty lists are covered
        // too; the typed method follows after the loop.
        help()->Invoke(0x60030002, args);
        // An ASSERT, since the next line indexes the list and must not run when it is empty.
        ASSERT_EQ(UtilityFixture::openedUrls().size(), 1) << c.page.toStdString();
        EXPECT_EQ(UtilityFixture::openedUrls()[0], QUrl::fromLocalFile(helpFolder() + c.page));
    }
    UtilityFixture::install();
    help()->LaunchQX410HelpFile();
    ASSERT_EQ(UtilityFixture::openedUrls().size(), 1);
    EXPECT_EQ(UtilityFixture::openedUrls()[0],
              QUrl::fromLocalFile(helpFolder() + QStringLiteral("index.html")));
}

TEST_F(HelpLaunching, EveryTopicTheWindowsUseHasAPageBesideTheLibrary) {
    // Both ends count, 1 and 23. A topic above 23 goes unchecked until this bound is raised.
    for (int topic = 1; topic <= 23; ++topic)
        EXPECT_TRUE(QFileInfo(helpFolder() + QStringLiteral("topic%1.html").arg(topic)).isFile()) << topic;
    EXPECT_TRUE(QFileInfo(helpFolder() + QStringLiteral("index.html")).isFile());
    EXPECT_TRUE(QFileInfo(helpFolder() + QStringLiteral("search.html")).isFile());
}

// Walks the folder instead of a fixed list, so a page added there is checked without a change
// here.
TEST_F(HelpLaunching, TheSearchPageFindsEveryPageByItsOwnText) {
    // A file that cannot be opened reads as an empty string, so it shows up below as a failed
    // match.
    const auto read = [](const QString& name) {
        QFile f(helpFolder() + name);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    const QString search = read(QStringLiteral("search.html"));
    ASSERT_FALSE(search.isEmpty());
    const QStringList pages = QDir(helpFolder()).entryList({QStringLiteral("*.html")});
    // Without this, an empty or wrong folder would let the loop run zero times and the test pass.
    ASSERT_TRUE(pages.contains(QStringLiteral("terminal.html")));
    for (const QString& page : pages) {
        if (page == QLatin1String("index.html") || page == QLatin1String("search.html"))
            continue;
        SCOPED_TRACE(page.toStdString());
        const QString html = read(page);
        // The capture stops at the first angle bracket, so a heading with markup nested in it does
        // not match and fails the assertion below.
        const QRegularExpressionMatch title =
            QRegularExpression(QStringLiteral("<h1>([^<]*)</h1>")).match(html);
        ASSERT_TRUE(title.hasMatch());
        // Spelling and spacing must match the search page's data exactly. The two-argument arg()
        // fills both places in one pass, so a percent sign in a title is not taken for a
        // placeholder.
        EXPECT_TRUE(search.contains(
            QStringLiteral("\"page\": \"%1\", \"title\": \"%2\"").arg(page, title.captured(1))));
        // The contents page leads to every page.
        EXPECT_TRUE(read(QStringLiteral("index.html")).contains(QStringLiteral("href=\"%1\"").arg(page)));
    }
    // The editor sends nothing to the device, and its page says so.
    EXPECT_FALSE(read(QStringLiteral("topic13.html")).contains(QStringLiteral("downloaded with Apply")));
}

// Two calls must give two opens of the same URL: a page opened before is not skipped.
TEST_F(HelpLaunching, SearchOpensTheSearchPageEachTime) {
    help()->SearchHelpFile();
    help()->SearchHelpFile();
    ASSERT_EQ(UtilityFixture::openedUrls().size(), 2);
    EXPECT_EQ(UtilityFixture::openedUrls()[0],
              QUrl::fromLocalFile(helpFolder() + QStringLiteral("search.html")));
    EXPECT_EQ(UtilityFixture::openedUrls()[1], UtilityFixture::openedUrls()[0]);
}

TEST_F(HelpLaunching, MissingHelpIsNotReported) {
    help()->LaunchQX410HelpFile(999, 0); // no such topic
    help()->LaunchHelpFile();            // the second help file is not shipped
    EXPECT_TRUE(UtilityFixture::openedUrls().isEmpty());
    EXPECT_TRUE(script.boxes().isEmpty());
}

// Here the pages exist but the open is refused, which is reported, unlike the missing pages above.
TEST_F(HelpLaunching, AHelpPageNothingCanShowIsNamedOnce) {
    UtilityFixture::setOpenAccepted(false);
    const struct {
        const char* name;
        std::function<void()> open;
        const char* page;
    } cases[] = {
        {"contents", [] { help()->LaunchQX410HelpFile(0, 0); }, "index.html"},
        {"a window's topic", [] { help()->LaunchQX410HelpFile(1, 0); }, "topic1.html"},
        {"search", [] { help()->SearchHelpFile(); }, "search.html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The box of the pass before would spoil the count of 1, so the script is emptied before
        // the one answer is queued.
        script.clear();
        script.answer(vb::vbOK);
        c.open();
        ASSERT_EQ(script.boxes().size(), 1);
        const QStringList lines = script.boxes()[0].text.split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), 3);
        EXPECT_EQ(lines[1], helpFolder() + QString::fromLatin1(c.page));
        EXPECT_EQ(script.boxes()[0].title, QStringLiteral("Quindalore"));
        EXPECT_EQ(script.boxes()[0].icon(), vb::vbCritical);
    }
}

// With no browser the address is not even tried: the URL list stays empty and the wording differs
// from the refused case below.
TEST_F(HelpLaunching, HomePageNeedsABrowser) {
    UtilityFixture::setBrowserAvailable(false);
    script.answer(vb::vbOK);
    help()->LaunchHomePage();
    EXPECT_TRUE(UtilityFixture::openedUrls().isEmpty());
    ASSERT_EQ(script.boxes().size(), 1);
    EXPECT_EQ(script.boxes()[0].text,
              QStringLiteral("Borvena homepage cannot be launched!\r\n"
                             "Installation of HTML browser is required to view web site."));
    EXPECT_EQ(script.boxes()[0].title, QStringLiteral("Utility"));
    EXPECT_EQ(script.boxes()[0].icon(), vb::vbCritical);
    EXPECT_EQ(script.boxes()[0].buttons(), vb::vbOKOnly);
}

TEST_F(HelpLaunching, RefusedHomePageNamesTheAddressOnItsOwnLine) {
    UtilityFixture::setOpenAccepted(false);
    script.answer(vb::vbOK);
    help()->LaunchHomePage();
    ASSERT_EQ(UtilityFixture::openedUrls().size(), 1);
    // Taken from the recorded URL and not written out here, so the test proves that the box names
    // the very address that was tried.
    const QString address = UtilityFixture::openedUrls()[0].toString();
    EXPECT_TRUE(address.startsWith(QStringLiteral("http"))) << address.toStdString();
    ASSERT_EQ(script.boxes().size(), 1);
    const QStringList lines = script.boxes()[0].text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("Borvena homepage cannot be launched!  The URL"));
    EXPECT_EQ(QUrl(lines[1]), QUrl(address));
    EXPECT_EQ(lines[2], QStringLiteral("cannot be found!"));
    EXPECT_EQ(script.boxes()[0].title, QStringLiteral("Utility"));
    EXPECT_EQ(script.boxes()[0].icon(), vb::vbCritical);
}

TEST_F(HelpLaunching, AcceptedHomePageShowsNothing) {
    help()->LaunchHomePage();
    EXPECT_EQ(UtilityFixture::openedUrls().size(), 1);
    EXPECT_TRUE(script.boxes().isEmpty());
}

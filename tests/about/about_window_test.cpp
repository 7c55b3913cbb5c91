// SPDX-License-Identifier: GPL-3.0-or-later
#include "about_window.h"

#include <QCoreApplication>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include "credits_field.h"

namespace {

// Closing deletes the window later, from the event loop.
bool Deleted(QPointer<AboutWindow>& window) {
  // Processes events while waiting up to 2000 ms for the QPointer to become null. It returns false
  // if the window still exists at the timeout.
  return QTest::qWaitFor([&] { return window.isNull(); }, 2000);
}

class AboutWindowTest : public testing::Test {
protected:
  void TearDown() override {
    // A test may already have closed the window itself. In that case the pointer is null, and
    // Deleted returns at once.
    if (!window.isNull()) window->close();
    Deleted(window);
  }

  // Returns the format of the first character of the phrase's first match. A cursor reports the
  // format of the character before it, hence selectionStart() + 1.
  QTextCharFormat FormatOf(const QString& phrase) {
    QTextDocument* document = window->creditsField->document();
    QTextCursor found = document->find(phrase);
    EXPECT_FALSE(found.isNull()) << phrase.toStdString();
    QTextCursor cursor(document);
    cursor.setPosition(found.selectionStart() + 1);
    return cursor.charFormat();
  }

  // Taken when the fixture is constructed. Each test starts from whatever window Instance() hands
  // out.
  QPointer<AboutWindow> window = AboutWindow::Instance();
};

TEST_F(AboutWindowTest, AboutShowsNameVersionAndCopyrightWithoutCredits) {
  window->Show(false);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->height(), 178);
  EXPECT_EQ(window->width(), 284);
  EXPECT_EQ(window->nameLabel->text(), "Songhaul");
  EXPECT_EQ(window->versionLabel->text(), "Version 1.1.2");
  EXPECT_EQ(window->copyrightLabel->text().split('\n').size(), 3);
  EXPECT_TRUE(window->copyrightLabel->text().contains("the Songhaul team"));
  EXPECT_TRUE(window->copyrightLabel->text().contains("GPL-3.0-or-later"));
  EXPECT_EQ(window->copyrightLabel->geometry(), QRect(20, 132, 244, 42));
  EXPECT_FALSE(window->creditsField->isVisible());
}

TEST_F(AboutWindowTest, CreditsMakeItTallerAndAreStyled) {
  window->Show(true);
  EXPECT_EQ(window->height(), 326);
  EXPECT_EQ(window->copyrightLabel->geometry(), QRect(20, 280, 244, 42));
  ASSERT_TRUE(window->creditsField->isVisible());
  EXPECT_TRUE(window->rect().contains(window->creditsField->geometry()));

  QString credits = window->creditsField->toPlainText();
  EXPECT_EQ(credits.split('\n').size(), 8);
  // No angle brackets are left, so the markup tags were turned into formatting rather than shown.
  EXPECT_FALSE(credits.contains('<'));
  EXPECT_FALSE(credits.contains('>'));
  EXPECT_TRUE(credits.contains("the Songhaul team"));
  EXPECT_TRUE(credits.contains("WITHOUT WARRANTY"));

  EXPECT_EQ(FormatOf("Engineering:").fontWeight(), QFont::Bold);
  EXPECT_FALSE(FormatOf("Engineering:").fontItalic());
  EXPECT_EQ(FormatOf("With special thanks to:").fontWeight(), QFont::Bold);
  EXPECT_TRUE(FormatOf("With special thanks to:").fontItalic());
  EXPECT_EQ(FormatOf("Disclaimer:").fontWeight(), QFont::Bold);
  EXPECT_EQ(FormatOf("the Songhaul team").fontWeight(), QFont::Normal);
  QTextCharFormat disclaimer = FormatOf("WITHOUT WARRANTY");
  EXPECT_EQ(disclaimer.fontWeight(), QFont::Normal);
  // The disclaimer is set in a smaller 10-pixel font.
  EXPECT_EQ(disclaimer.intProperty(QTextFormat::FontPixelSize), 10);

  // Shown at its first line with nothing selected.
  EXPECT_FALSE(window->creditsField->textCursor().hasSelection());
  EXPECT_EQ(window->creditsField->textCursor().position(), 0);

  // The same window shown again without credits is arranged back.
  window->Show(false);
  // Show(false) on the window that showed credits restores the short layout.
  EXPECT_EQ(window->height(), 178);
  EXPECT_EQ(window->copyrightLabel->y(), 132);
  EXPECT_FALSE(window->creditsField->isVisible());
}

TEST_F(AboutWindowTest, UnstyledCreditsKeepTheirMarkup) {
  // With false, the text is set as given, and its tags stay literal characters.
  window->SetCreditsFieldText("<b>x</b>", false);
  EXPECT_EQ(window->creditsField->toPlainText(), "<b>x</b>");
}

TEST_F(AboutWindowTest, SelectAllSelectsTheWholeCredits) {
  window->Show(true);
  window->creditsField->SelectAll();
  QTextCursor cursor = window->creditsField->textCursor();
  EXPECT_EQ(cursor.selectionStart(), 0);
  // The selection covers every character, from 0 to the length of the plain text.
  EXPECT_EQ(cursor.selectionEnd(), window->creditsField->toPlainText().size());
}

TEST_F(AboutWindowTest, OneWindowUntilClosed) {
  // While the window is open, Instance() returns the same object. After it is deleted, Instance()
  // makes a new one.
  EXPECT_EQ(AboutWindow::Instance(), window.data());
  window->Show(false);
  window->close();
  EXPECT_TRUE(Deleted(window));

  window = AboutWindow::Instance();
  ASSERT_FALSE(window.isNull());
  window->Show(false);
  // Escape closes the window the same way close() does, and the window is then deleted.
  QTest::keyClick(window.data(), Qt::Key_Escape);
  EXPECT_TRUE(Deleted(window));
}

TEST_F(AboutWindowTest, CanvasDrawsThePictureAt64By64) {
  window->Show(false);
  QImage drawn = window->picture->grab().toImage();
  EXPECT_EQ(drawn.size(), QSize(64, 64));
  // The picture covers the middle; its mask leaves the corner to the window.
  EXPECT_NE(drawn.pixelColor(32, 32), drawn.pixelColor(0, 0));
}

}  // namespace

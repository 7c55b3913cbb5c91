// SPDX-License-Identifier: GPL-3.0-or-later
#include "about_window.h"

#include <QLabel>
#include <QScrollBar>
#include <QTextCursor>

#include "credits_markup.h"
#include "ipod_picture.h"
#include "one_instance.h"
#include "credits_field.h"
#include "songhaul_config.h"

namespace {

constexpr int kWidth = 284;
constexpr int kHeightWithoutCredits = 178;
constexpr int kHeightWithCredits = 326;
constexpr int kCopyrightTopWithoutCredits = 132;
constexpr int kCopyrightTopWithCredits = 280;

// Text sizes are in pixels, to fit the window's pixel layout.
QFont SystemFont(int pixelSize, bool bold = false) {
  // Pixel sizes keep text the same size on every screen density, so it fits the fixed pixel
  // positions below.
  QFont font;
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

// The placeholder shows until SetupWindow sets the real text on each Show.
QLabel* CentredLabel(const QString& placeholder, const QFont& font, QWidget* parent) {
  auto* label = new QLabel(placeholder, parent);
  label->setFont(font);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  return label;
}

}  // namespace

namespace {

// English in the code, shown in the user's language.
const char kCopyrightText[] = QT_TRANSLATE_NOOP("AboutWindow",
                                                "Copyright \u00A9 2026 the Songhaul team.\n"
                                                "iPod picture drawn by the Songhaul team.\n"
                                                "Licensed under the GPL-3.0-or-later.");

// The tags stay plain text in the field until ApplyCreditsMarkup turns them into formats and
// deletes them; size="10" becomes a 10-pixel size.
const char kCreditsText[] =
    QT_TRANSLATE_NOOP("AboutWindow",
                      "<b>Engineering:</b>\n"
                      "      the Songhaul team\n"
                      "       \n"
                      "<b><i>With special thanks to:</i></b>\n"
                      "      everyone who tested Songhaul\n"
                      "\n"
                      "<b>Disclaimer:</b>\n"
                      "<font size=\"10\">SONGHAUL IS PROVIDED AS IS, WITHOUT WARRANTY OF ANY KIND, EXPRESS OR "
                      "IMPLIED, INCLUDING THE WARRANTIES OF MERCHANTABILITY AND FITNESS FOR A PARTICULAR "
                      "PURPOSE. THE SONGHAUL TEAM AND THE OTHER COPYRIGHT HOLDERS ARE NOT LIABLE FOR ANY "
                      "DAMAGES, DIRECT OR INDIRECT, THAT ARISE FROM THE USE OF THIS SOFTWARE OR FROM BEING "
                      "UNABLE TO USE IT, INCLUDING LOST OR DAMAGED SONGS AND FILES.</font>");

}  // namespace

const QString AboutWindow::kCopyright = QString::fromUtf8(kCopyrightText);
const QString AboutWindow::kCredits = QString::fromUtf8(kCreditsText);

// Get calls the factory only when no window exists; the constructor is private, so this is the
// only way to make one.
AboutWindow* AboutWindow::Instance() {
  static OneInstance<AboutWindow> window;
  return window.Get([] { return new AboutWindow; });
}

// Widgets sit at fixed pixel positions. Labels 244 wide at x = 20 leave 20 pixels on each side of
// the 284-pixel window, and the picture at x = 110 is centred: 110 + 64 / 2 = 142.
AboutWindow::AboutWindow(QWidget* parent) : QDialog(parent) {
  // Closing destroys the window and all its child widgets, so Instance builds a fresh one next
  // time.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString());
  resize(kWidth, kHeightWithoutCredits);

  picture = new IpodPicture(this);
  picture->setGeometry(110, 10, 64, 64);

  nameLabel = CentredLabel(QStringLiteral("kAppName"), SystemFont(14, true), this);
  nameLabel->setGeometry(20, 86, 244, 16);
  versionLabel = CentredLabel(QStringLiteral("kAppVersion"), SystemFont(10), this);
  versionLabel->setGeometry(20, 112, 244, 12);

  // Kept inside the window, so that its scroll bar can be reached.
  creditsField = new CreditsField(this);
  creditsField->setGeometry(1, 136, kWidth - 2, 129);
  creditsField->setFont(SystemFont(12));
  creditsField->setReadOnly(true);
  // Read-only, but the text can still be selected and copied with the mouse or keyboard.
  creditsField->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

  copyrightLabel = CentredLabel(QStringLiteral("kAppCopyright"), SystemFont(10), this);
  // This starts at the no-credits position; SetupWindow moves it to suit UseCredits.
  copyrightLabel->setGeometry(20, kCopyrightTopWithoutCredits, 244, 42);
}

// SetupWindow reads UseCredits, so the flag must be set first. raise and activateWindow bring
// forward a window that is already open.
void AboutWindow::Show(bool useCredits) {
  UseCredits = useCredits;
  SetupWindow();
  show();
  raise();
  activateWindow();
}

// All texts are set again on each call, so reopening the window shows the current values.
void AboutWindow::SetupWindow() {
  nameLabel->setText(QString::fromUtf8(config::kAppName));
  versionLabel->setText(tr("Version %1").arg(QString::fromUtf8(config::kAppVersion)));
  copyrightLabel->setText(tr(kCopyrightText));

  int height = kHeightWithoutCredits;
  if (UseCredits) {
    // Passing the translated text through the markup pass means a translation can carry its own
    // tags.
    SetCreditsFieldText(tr(kCreditsText), true);
    copyrightLabel->move(copyrightLabel->x(), kCopyrightTopWithCredits);
    creditsField->setVisible(true);
    height = kHeightWithCredits;
  } else {
    creditsField->setVisible(false);
    copyrightLabel->move(copyrightLabel->x(), kCopyrightTopWithoutCredits);
  }
  // A fixed size, since nothing here lays the widgets out again if the window is resized.
  setFixedSize(kWidth, height);
}

// Unstyled text keeps any tags visible as literal characters.
void AboutWindow::SetCreditsFieldText(const QString& text, bool styled) {
  creditsField->setPlainText(text);
  if (!styled) return;
  ApplyCreditsMarkup(*creditsField->document());
  // The cursor returns to the start and the scroll bar to the top, so the credits open at their
  // first line.
  creditsField->setTextCursor(QTextCursor(creditsField->document()));
  creditsField->verticalScrollBar()->setValue(0);
}

// This does nothing unless this window is the active one.
void AboutWindow::FileClose() {
  if (isActiveWindow()) close();
}

void AboutWindow::FileCloseWindow() {
  if (isActiveWindow()) close();
}

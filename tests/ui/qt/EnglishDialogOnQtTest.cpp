// The main dialog in English on real Qt widgets: every label's text fits
// its box in the dialog's font, beside its field. The locale is set before
// anything reads the catalogue, which happens once a process, so this runs
// in an executable of its own.
#include "ModalSteps.h"
#include "app/QuenbyApp.h"
#include "app/QuenbyDlg.h"
#include "app/Resource.h"
#include "app/Resources.h"
#include "support/ScopedModuleResources.h"
#include "support/ScopedWin32Seams.h"
#include "support/TempDir.h"
#include "ui/qt/QtBackend.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

// The executable's one application object.
CQuenbyApp theApp;

namespace {

const bool kEnglishLocale = [] {
  ::setenv("LC_ALL", "en_GB.UTF-8", 1);  // NOLINT(concurrency-mt-unsafe): before main, one thread
  return true;
}();

using ui_qt_test::WhenRunning;

class QtEnglishDialogTest : public testing::Test {
 protected:
  test_support::TempDir temp;
  test_support::ScopedModuleFileName executable{test_support::Wide(temp / "vorlane")};
  test_support::ScopedModuleResources resources{QuenbyResources()};
  int argc = 0;
  ui_qt::QtBackend backend{argc, nullptr};
  ui_port::BackendInstallation installation{backend};
  ui_qt_test::ModalWatchdog watchdog;
};

TEST_F(QtEnglishDialogTest, EveryLabelFitsItsBoxBesideItsField) {
  ASSERT_TRUE(kEnglishLocale);
  CQuenbyDlg dialog;
  WhenRunning([&] {
    QWidget* window = backend.WidgetOf(dialog.m_hWnd);
    ui_qt_test::WaitUntilActive(window);
    const auto* button = qobject_cast<QPushButton*>(backend.WidgetOf(::GetDlgItem(dialog.m_hWnd, IDC_BUTTON_TRIM)));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Trim");
    QStringList labels;
    for (const QLabel* label : window->findChildren<QLabel*>()) {
      if (label == backend.WidgetOf(::GetDlgItem(dialog.m_hWnd, IDC_STATUS_TEXT))) continue;
      labels << label->text();
      EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
          << label->text().toStdString();
      for (const QLineEdit* field : window->findChildren<QLineEdit*>()) {
        EXPECT_FALSE(field->geometry().intersects(label->geometry())) << label->text().toStdString();
      }
    }
    labels.sort();
    EXPECT_EQ(labels, QStringList({"Bottom", "Left", "Right", "Top"}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

}  // namespace

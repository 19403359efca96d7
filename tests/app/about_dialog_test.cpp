/*
 * Checks the About dialog: clicking the About button opens a modal, parentless dialog of class
 * Dialog that shows the product's name, version and maker and has no buttons. The dialog must be
 * gone once the click returns. A second test opens it twice and edits the first copy, proving each
 * opening builds a new dialog rather than reusing one.
 */
#include <QLabel>
#include <QPushButton>

#include "gui_fixture.h"

namespace steward_test {
namespace {

class AboutDialogTest : public WindowTest {};

// Returns an empty string when no label of that name exists, so a missing label fails the
// comparison instead of dereferencing null.
QString labelText(QWidget* dialog, const char* name) {
  auto* label = child<QLabel>(dialog, name);
  return label != nullptr ? label->text() : QString();
}

TEST_F(AboutDialogTest, AboutButtonShowsProductVersionAndMaker) {
  auto window = makeWindow();
  bool seen = false;
  whenModalOpens([&](QWidget* dialog) {
    seen = true;
    // The callback runs while the modal is shown, so all checks on the dialog happen inside it;
    // seen records that it ran at all.
    EXPECT_STREQ(dialog->metaObject()->className(), "Dialog");
    EXPECT_EQ(dialog->parentWidget(), nullptr);
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->windowTitle(), "About");
    EXPECT_EQ(labelText(dialog, "label_4"), "Nom du produit : ");
    EXPECT_EQ(labelText(dialog, "NomProduit"), "Steward DX");
    EXPECT_EQ(labelText(dialog, "label_2"), "Version du produit :");
    EXPECT_EQ(labelText(dialog, "VersionProduit"), "1.4.1");
    EXPECT_EQ(labelText(dialog, "label_3"), "Produit par Sorvane Technologies");
    EXPECT_TRUE(dialog->findChildren<QPushButton*>().isEmpty());
  });
  child<QPushButton>(window.get(), "AboutButton")->click();
  EXPECT_TRUE(seen);
  // After click returns no modal widget remains, so the dialog was closed within the slot.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(AboutDialogTest, EachOpeningBuildsAFreshDialog) {
  auto window = makeWindow();
  QWidget* first = nullptr;
  whenModalOpens([&](QWidget* dialog) {
    first = dialog;
    // Altering the first dialog's label means the second opening would show "changed" if the same
    // dialog were reused.
    child<QLabel>(dialog, "NomProduit")->setText("changed");
  });
  window->createAboutWindow();

  QString secondName;
  whenModalOpens([&](QWidget* dialog) { secondName = labelText(dialog, "NomProduit"); });
  window->createAboutWindow();
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(secondName, "Steward DX");
  // The dialog lives only while its slot runs.
  for (QWidget* top : QApplication::topLevelWidgets())
    EXPECT_STRNE(top->metaObject()->className(), "Dialog");
}

}  // namespace
}  // namespace steward_test

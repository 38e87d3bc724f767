// Every control the keyboard reaches has a name a screen reader can say, and
// no two say the same, in the main window and in every dialog it opens.
#include <QAccessible>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/message_box_prompter.h"
#include "plan/plan_session.h"
#include "ui/details_dlg.h"
#include "window_fixture.h"

namespace velmora::test {
namespace {

QString Describe(const QWidget& widget) {
    return QString::fromLatin1(widget.metaObject()->className()) + u' ' + widget.objectName();
}

QString AccessibleName(QObject* object) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    return accessible != nullptr ? accessible->text(QAccessible::Name).trimmed() : QString();
}

// The window or dialog itself when it has no name, each focusable shown control
// without a name, and each name two such controls share.
QStringList NameFaults(QWidget& root) {
    QStringList faults;
    if (AccessibleName(&root).isEmpty()) {
        faults << QStringLiteral("window without a name: ") + Describe(root);
    }
    QMap<QString, QString> named;  // name -> control
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&root) || (widget->focusPolicy() & Qt::TabFocus) == 0) {
            continue;
        }
        const QString name = AccessibleName(widget);
        if (name.isEmpty()) {
            faults << QStringLiteral("no name: ") + Describe(*widget);
        } else if (named.contains(name)) {
            faults << QStringLiteral("\"%1\" twice: %2 and %3")
                          .arg(name, named.value(name), Describe(*widget));
        } else {
            named.insert(name, Describe(*widget));
        }
    }
    return faults;
}

class AccessibilityWalkTest : public WindowTest {
  protected:
    void SetUp() override { VELMORA_SKIP_UNLESS_ISOLATED(); }
};

TEST_F(AccessibilityWalkTest, EveryControlOfTheMainWindowHasItsOwnName) {
    for (const bool admin : {false, true}) {
        SCOPED_TRACE(admin ? "administrator" : "normal");
        Open(admin);
        window->model().OnPacketsReceived({Camera(1), Camera(2)});
        window->EnableCommandButtons(true);
        EXPECT_EQ(NameFaults(*window), QStringList());
    }
}

TEST_F(AccessibilityWalkTest, TheTablesCellsReadTheirColumnNames) {
    Open(true);
    window->model().OnPacketsReceived({Camera(1), Camera(2)});
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(Table());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->text(QAccessible::Name), QStringLiteral("Cameras"));
    QAccessibleTableInterface* cells = table->tableInterface();
    ASSERT_NE(cells, nullptr);
    ASSERT_EQ(cells->columnCount(), Table()->model()->columnCount());
    for (int column = 0; column < cells->columnCount(); ++column) {
        SCOPED_TRACE(column);
        QAccessibleInterface* cell = cells->cellAt(1, column);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->text(QAccessible::Name), Column(column).value(1));
        const QList<QAccessibleInterface*> headers =
            cell->tableCellInterface()->columnHeaderCells();
        // Qt makes header cells without caching them; an id hands each to the
        // cache, which frees it at the end, whichever way this Qt makes them.
        for (QAccessibleInterface* header : headers) {
            QAccessible::uniqueId(header);
        }
        ASSERT_EQ(headers.size(), 1);
        EXPECT_EQ(headers.front()->text(QAccessible::Name), Title(column));
    }
}

TEST_F(AccessibilityWalkTest, EveryControlOfEveryDialogHasItsOwnName) {
    MessageBoxPrompter real;
    const SearchPacket camera = Camera(1);
    PlanSession session(PlanCheck{},
                        [](const SearchPacket&, CardIndex) { return TransportError{}; }, {});
    const struct {
        const char* name;
        std::function<void()> prompt;
    } prompts[] = {
        {"IP change, one camera", [&] { real.AskIpChange(1, camera); }},
        {"IP change, several", [&] { real.AskIpChange(3, camera); }},
        {"DHCP", [&] { real.AskSelect(SelectMode::kDhcp, 2); }},
        {"Auto IP", [&] { real.AskSelect(SelectMode::kAutoIp, 2); }},
        {"MAC change", [&] { real.AskMacChange(1, camera); }},
        {"ONVIF login", [&] { real.AskOnvifLogin(3, QStringLiteral("A4:6C:13:0A:BC:DE")); }},
        {"update", [&] { real.ConfirmUpdate(2); }},
        {"cancel update", [&] { real.ConfirmCancelUpdate(); }},
        {"plan", [&] { real.ShowPlan(session); }},
        {"report site",
         [&] {
             real.AskReportSite({QStringLiteral("Depot"), {}});
         }},
        {"message", [&] { real.ShowMessage(QStringLiteral("Select Camera!")); }},
        {"text to copy", [&] { real.ShowTextToCopy(QStringLiteral("http://10.0.0.2:80")); }},
        {"details",
         [&] {
             CDetailsDlg details(QStringLiteral("Details of camera 02:00:00:00:00:01"),
                                 QStringLiteral("IP Address: 192.168.0.1\n"), nullptr);
             details.exec();
         }},
    };
    for (const auto& p : prompts) {
        SCOPED_TRACE(p.name);
        QStringList faults{QStringLiteral("not opened")};
        OperateNextDialog([&faults](QWidget& dialog) {
            faults = NameFaults(dialog);
            static_cast<QDialog&>(dialog).reject();
        });
        p.prompt();
        EXPECT_EQ(faults, QStringList());
    }
}

// REPORT's two fields say what they hold, each label is its field's buddy,
// and OK waits for a day that exists, as --since does.
TEST_F(AccessibilityWalkTest, TheReportFieldsSayWhatTheyHoldAndOkWaitsForADay) {
    MessageBoxPrompter real;
    QStringList names;
    QList<bool> okEnabled;
    OperateNextDialog([&](QWidget& dialog) {
        for (const char* field : {"reportSiteEdit", "reportSinceEdit"}) {
            auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(field));
            names << AccessibleName(edit);
            bool buddied = false;
            for (const QLabel* label : dialog.findChildren<QLabel*>()) {
                buddied = buddied || label->buddy() == edit;
            }
            EXPECT_TRUE(buddied) << field;
        }
        auto* since = dialog.findChild<QLineEdit*>(QStringLiteral("reportSinceEdit"));
        QPushButton* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        for (const char* day : {"2026-02-31", "2026-12", "", "2026-12-18"}) {
            since->setText(QString::fromLatin1(day));
            okEnabled << ok->isEnabled();
        }
        ok->click();
    });
    const std::optional<ReportQuestions> asked = real.AskReportSite({QStringLiteral("Depot"), {}});
    EXPECT_EQ(names, (QStringList{QStringLiteral("Site name"), QStringLiteral("Journal since")}));
    EXPECT_EQ(okEnabled, (QList<bool>{false, false, true, true}));
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->site, QStringLiteral("Depot"));
    EXPECT_EQ(asked->since, QStringLiteral("2026-12-18"));
}

// The five address fields said five times "edit text" before they had names.
TEST_F(AccessibilityWalkTest, TheIpChangeFieldsSayWhatTheyHold) {
    MessageBoxPrompter real;
    QStringList names;
    OperateNextDialog([&names](QWidget& dialog) {
        for (const char* field :
             {"ipAddressEdit", "gatewayEdit", "netMaskEdit", "dns1Edit", "dns2Edit"}) {
            names << AccessibleName(dialog.findChild<QLineEdit*>(QString::fromLatin1(field)));
        }
        static_cast<QDialog&>(dialog).reject();
    });
    real.AskIpChange(1, Camera(1));
    EXPECT_EQ(names, (QStringList{QStringLiteral("IP address"), QStringLiteral("Gateway"),
                                  QStringLiteral("Netmask"), QStringLiteral("DNS server 1"),
                                  QStringLiteral("DNS server 2")}));
}

}  // namespace
}  // namespace velmora::test

#include "tools/screenshot/dialog_screenshot.h"

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

#include <QApplication>
#include <QDialog>

#include "commands/ip_change_dlg.h"
#include "commands/select_dlg.h"
#include "mac/mac_change_dlg.h"
#include "plan/plan_dlg.h"
#include "update/notify_dlg.h"

namespace velmora {
namespace {

SearchPacket SampleCamera() {
    SearchPacket record = SearchPacket::MakeSearchRequest(0);
    record.setOp(PKT_ANSWER);
    record.setMacAddress({0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e});
    record.setAddress(Ipv4Field::kIpAddress, {192, 168, 0, 20});
    record.setAddress(Ipv4Field::kGateway, {192, 168, 0, 1});
    record.setAddress(Ipv4Field::kNetMask, {255, 255, 255, 0});
    record.setAddress(Ipv4Field::kDns1, {192, 168, 0, 1});
    record.setAddress(Ipv4Field::kDns2, {8, 8, 8, 8});
    return record;
}

// A plan that moves the sample camera and names one that is not listed.
std::unique_ptr<QDialog> MakePlanDialog() {
    const SearchPacket camera = SampleCamera();
    const std::string text =
        "mac,label,ip,netmask,gateway\n"
        "00:1a:2b:3c:4d:5e,Gate north,192.168.0.30,255.255.255.0,192.168.0.1\n"
        "00:1a:2b:3c:4d:5f,Yard,192.168.0.31,,\n";
    PlanCheck check = CheckPlan(ReadPlan(text).plan, std::span(&camera, 1), {});
    auto* session = new PlanSession(
        std::move(check), [](const SearchPacket&, CardIndex) { return TransportError{}; }, {});
    auto dialog = std::make_unique<CPlanDlg>(*session);
    session->setParent(dialog.get());
    return dialog;
}

struct ScreenshotDialog {
    QString name;
    std::function<std::unique_ptr<QDialog>()> make;
};

const std::vector<ScreenshotDialog>& Dialogs() {
    static const std::vector<ScreenshotDialog> dialogs = {
        {QStringLiteral("ip-change"),
         [] { return std::make_unique<CIpChangeDlg>(1, SampleCamera()); }},
        {QStringLiteral("ip-change-several"),
         [] { return std::make_unique<CIpChangeDlg>(3, SampleCamera()); }},
        {QStringLiteral("update"), [] { return std::make_unique<CNotifyDlg>(3); }},
        {QStringLiteral("dhcp"), [] { return std::make_unique<CSelectDlg>(4, SelectMode::kDhcp); }},
        {QStringLiteral("auto-ip"),
         [] { return std::make_unique<CSelectDlg>(4, SelectMode::kAutoIp); }},
        {QStringLiteral("mac-change"),
         [] { return std::make_unique<CMacChangeDlg>(1, SampleCamera()); }},
        {QStringLiteral("plan"), MakePlanDialog},
    };
    return dialogs;
}

int SaveDialog(const ScreenshotDialog& entry, const QString& path) {
    const std::unique_ptr<QDialog> dialog = entry.make();
    dialog->show();
    QApplication::processEvents();
    if (!dialog->grab().save(path, "PNG")) {
        std::cerr << "velmora: cannot write " << path.toStdString() << '\n';
        return 1;
    }
    return 0;
}

}  // namespace

QStringList ScreenshotDialogNames() {
    QStringList names;
    for (const ScreenshotDialog& dialog : Dialogs()) {
        names << dialog.name;
    }
    return names;
}

int RunDialogScreenshot(const QString& name, const QString& path) {
    if (name == QLatin1String("all")) {
        int status = 0;
        for (const ScreenshotDialog& entry : Dialogs()) {
            status = std::max(status, SaveDialog(entry, path + u'/' + entry.name + u".png"));
        }
        return status;
    }
    for (const ScreenshotDialog& entry : Dialogs()) {
        if (entry.name == name) {
            return SaveDialog(entry, path);
        }
    }
    std::cerr << "velmora: no dialog '" << name.toStdString() << "'; one of "
              << ScreenshotDialogNames().join(QStringLiteral(", ")).toStdString() << ", all\n";
    return 2;
}

}  // namespace velmora

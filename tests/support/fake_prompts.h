#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "commands/command_prompts.h"
#include "plan/plan_prompts.h"
#include "report/report_prompts.h"
#include "update/update_prompts.h"

namespace velmora::test {

// The seams in one, as the window's prompter joins them: the update's
// messages are messages like any other.
class AllPrompts : public CommandPrompts,
                   public UpdatePrompts,
                   public PlanPrompts,
                   public ReportPrompts {
  public:
    void ShowUpdateMessage(const QString& text) final { ShowMessage(text); }
};

// Answers every question as the test arranged and records each one in order
// ("ip-change 2", "dhcp 1", "auto-ip 1", "mac 1", "onvif-login 3 MAC", "update 3", "cancel update",
// "plan", "report site"). A question without an answer set is declined. The models' tests use
// it as it is; the window's tests over its Prompter (FakePromptsOf<Prompter>).
template <class Interfaces>
class FakePromptsOf final : public Interfaces {
  public:
    void ShowMessage(const QString& text) override { messages << text; }
    void ShowTextToCopy(const QString& text) override { textsToCopy << text; }
    QString PickFirmwareFile() override { return fileToPick; }
    std::optional<IpChangeAnswer> AskIpChange(int count, const SearchPacket& record) override {
        asked << QStringLiteral("ip-change %1").arg(count);
        askedRecords.push_back(record);
        return ipChange ? ipChange(count, record) : std::nullopt;
    }
    std::optional<bool> AskSelect(SelectMode mode, int count) override {
        asked << QStringLiteral("%1 %2")
                     .arg(mode == SelectMode::kDhcp ? QStringLiteral("dhcp")
                                                    : QStringLiteral("auto-ip"))
                     .arg(count);
        return select ? select(mode, count) : std::nullopt;
    }
    std::optional<SearchPacket> AskMacChange(int count, const SearchPacket& record) override {
        asked << QStringLiteral("mac %1").arg(count);
        askedRecords.push_back(record);
        return macChange ? macChange(count, record) : std::nullopt;
    }
    std::optional<Command> ChooseMenuEntry(const std::vector<MenuEntry>& entries) override {
        menus.push_back(entries);
        return menuChoice ? menuChoice(entries) : std::nullopt;
    }
    std::optional<OnvifLoginAnswer> AskOnvifLogin(int count, const QString& camera) override {
        asked << QStringLiteral("onvif-login %1 %2").arg(count).arg(camera);
        return onvifLogin;
    }
    bool ConfirmUpdate(int count) override {
        asked << QStringLiteral("update %1").arg(count);
        return confirmUpdate ? confirmUpdate(count) : false;
    }
    bool ConfirmCancelUpdate() override {
        asked << QStringLiteral("cancel update");
        return cancelUpdate;
    }
    std::optional<ReportQuestions> AskReportSite(const ReportQuestions& suggested) override {
        asked << QStringLiteral("report site");
        suggestedSites << suggested.site;
        suggestedSinces << suggested.since;
        if (!siteToGive) {
            return std::nullopt;
        }
        return ReportQuestions{*siteToGive, sinceToGive};
    }
    QString PickReportToSave() override { return reportToSave; }
    QString PickPlanToSave() override { return planToSave; }
    QString PickPlanToOpen() override { return planToOpen; }
    void ShowPlan(PlanSession& session) override {
        asked << QStringLiteral("plan");
        if (showPlan) {
            showPlan(session);
        }
    }

    // Answers that are the same for every question of their kind.
    static std::function<std::optional<bool>(SelectMode, int)> Selecting(bool on) {
        return [on](SelectMode, int) { return std::optional<bool>(on); };
    }
    static std::function<std::optional<Command>(const std::vector<MenuEntry>&)> Choosing(
        Command command) {
        return [command](const std::vector<MenuEntry>&) { return std::optional(command); };
    }
    static std::function<bool(int)> Confirming(bool yes) {
        return [yes](int) { return yes; };
    }

    QStringList messages;
    QStringList textsToCopy;
    QString fileToPick;
    QStringList asked;                       // every question, in order
    std::vector<SearchPacket> askedRecords;  // the record each dialog was opened with
    std::vector<std::vector<MenuEntry>> menus;
    std::function<std::optional<IpChangeAnswer>(int, const SearchPacket&)> ipChange;
    std::function<std::optional<bool>(SelectMode, int)> select;
    std::function<std::optional<SearchPacket>(int, const SearchPacket&)> macChange;
    std::function<std::optional<Command>(const std::vector<MenuEntry>&)> menuChoice;
    std::function<bool(int)> confirmUpdate;
    std::optional<OnvifLoginAnswer> onvifLogin;  // nothing: the login dialog is cancelled
    bool cancelUpdate = false;
    QString planToSave;
    QString planToOpen;
    std::function<void(PlanSession&)> showPlan;
    std::optional<QString> siteToGive;  // nothing: the site question is cancelled
    QString sinceToGive;  // with the site: the report's since day, empty for every day
    QString reportToSave;
    QStringList suggestedSites;
    QStringList suggestedSinces;
};

using FakePrompts = FakePromptsOf<AllPrompts>;

}  // namespace velmora::test

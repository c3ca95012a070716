#include "MFMailComposeViewController.h"

#include <Foundation/DeviceSettings.h>
#include <Foundation/FileSystem.h>

#include <fstream>
#include <nlohmann/json.hpp>

bool MFMailComposeViewController::canSendMail() { return platform::DeviceSettings::value("mailAccount").boolValue(); }

void MFMailComposeViewController::viewDidAppear(bool)
{
    nlohmann::json sheet = {
        { "to", m_toRecipients },
        { "subject", m_subject },
        { "body", m_body },
        { "isHTML", m_bodyIsHTML },
    };
    // Texts that are not valid UTF-8 are written with replacement characters rather than dropped.
    std::ofstream log(platform::hostPath(platform::kMailComposeLogPath), std::ios::app);
    if (log)
        log << sheet.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

void MFMailComposeViewController::finishWithResult(MFMailComposeResult result)
{
    if (m_delegate)
        m_delegate->mailComposeController(*this, result, result == MFMailComposeResult::Failed ? "failed" : "");
}

#pragma once
// The console's test e-mail and test support alert (administrator only).
#include "api/api_context.hpp"
#include "mail/smtp_mail_sender.hpp"

namespace quavel::server {

void addMailRoutes(Router& router, ApiContext& context, const SmtpClient& smtp);

} // namespace quavel::server

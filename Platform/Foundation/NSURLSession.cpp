/*
 * Builds data tasks from requests and starts each one as an HTTP transfer. resume() copies the
 * request into a transfer description and hands it to startHTTPTransfer, whose callback turns the
 * result into the completion handler's arguments.
 */
#include "NSURLSession.h"

#include <SimulatedDevice/HTTPTransfer.h>

NSURLSessionDataTask::NSURLSessionDataTask(NSMutableURLRequest request, CompletionHandler completion)
    : m_request(std::move(request))
    , m_completion(std::move(completion))
{
}

void NSURLSessionDataTask::resume()
{
    // A second resume() does nothing, so one task never starts two transfers.
    if (m_started)
        return;
    m_started = true;
    platform::HTTPTransferRequest transfer;
    transfer.url = m_request.URL();
    transfer.method = m_request.HTTPMethod();
    transfer.body = m_request.HTTPBody();
    transfer.timeout = m_request.timeoutInterval();
    for (const auto& header : m_request.allHTTPHeaderFields())
        transfer.headers.push_back(header);
    // The handler is captured by copy rather than through the task, so the callback does not
    // depend on the task object still existing.
    platform::startHTTPTransfer(std::move(transfer), [completion = m_completion](platform::HTTPTransferResult result) {
        if (completion)
            completion(result.body, NSHTTPURLResponse { result.statusCode, result.contentType }, result.errorText);
    });
}

std::shared_ptr<NSURLSession> NSURLSession::sharedSession()
{
    // Never destroyed, like every object a transfer's thread may reach.
    static auto* s_session = new std::shared_ptr<NSURLSession>(std::make_shared<NSURLSession>());
    return *s_session;
}

std::shared_ptr<NSURLSessionDataTask> NSURLSession::dataTaskWithRequest(
    const NSMutableURLRequest& request, NSURLSessionDataTask::CompletionHandler completion)
{
    return std::make_shared<NSURLSessionDataTask>(request, std::move(completion));
}

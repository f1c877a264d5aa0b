/*
 * Builds the start-up context and can run that work on a thread with a larger stack. Errors thrown
 * by the build are carried back through a ContextJob and rethrown to the caller as StartupFailure.
 */
#include "core/config/app_context.h"

#include <pthread.h>

#include <exception>
#include <optional>

namespace velmo {

AppContext buildAppContext(const BuildSettings& settings, const AssetTable& assets) {
    AppContext context;
    context.config = makeAppConfig(settings);
    auto version = SemVer::parse(context.config.version);
    if (!version)
        throw std::runtime_error("the version \"" + context.config.version + "\" is not a semantic version");
    context.version = *version;
    if (context.config.windows.empty()) throw std::runtime_error("the configuration has no window");
    // Only the address is kept, so the table must outlive the context.
    context.assets = &assets;
    return context;
}

namespace {

struct ContextJob {
    const std::function<AppContext()>* build;
    std::optional<AppContext> result;
    std::string error;
};

// No exception may leave a thread's start function, since that would end the process; each is
// turned into text here.
void* runContextJob(void* arg) {
    auto* job = static_cast<ContextJob*>(arg);
    try {
        job->result = (*job->build)();
    } catch (const std::exception& e) {
        job->error = e.what();
    } catch (...) {
        job->error = "unknown error";
    }
    return nullptr;
}

}  // namespace

AppContext buildOnContextThread(const std::function<AppContext()>& build) {
    // The job can live on this stack because the function joins the thread before it returns.
    ContextJob job{&build, std::nullopt, {}};
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) throw StartupFailure("unable to create thread with 8MiB stack");
    pthread_t thread;
    // The thread is created only if the stack size was accepted.
    bool started = pthread_attr_setstacksize(&attr, kContextThreadStack) == 0 &&
                   pthread_create(&thread, &attr, &runContextJob, &job) == 0;
    pthread_attr_destroy(&attr);
    if (!started) throw StartupFailure("unable to create thread with 8MiB stack");
    // After the join the job belongs to this thread alone; an empty result means the build threw.
    if (pthread_join(thread, nullptr) != 0 || !job.result)
        throw StartupFailure("the generated application context failed during creation" +
                             (job.error.empty() ? std::string() : ": " + job.error));
    return std::move(*job.result);
}

}  // namespace velmo

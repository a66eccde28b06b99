/*
 * Hands work to a GLib pool of two threads and hands its results back to the main loop.
 * run_off_main_loop packs both callbacks into a heap Job. A pool thread runs run_job, which owns
 * the Job, runs the work and then posts done through post_to_main_loop as a one-shot idle
 * callback. run_on_worker builds on this: it shares a Result between the two closures, so a thrown
 * std::exception reaches done as an error.
 */
#include "shell/gtk/main_loop_jobs.hpp"

#include <glib.h>

#include <exception>
#include <memory>

namespace orvik {
namespace {

struct Job {
    std::function<void()> work;
    std::function<void()> done;
};

void run_job(gpointer data, gpointer) {
    // Taking ownership frees the Job when run_job returns, after done has been moved out to the
    // main loop.
    std::unique_ptr<Job> job(static_cast<Job*>(data));
    job->work();
    post_to_main_loop(std::move(job->done));
}

GThreadPool* pool() {
    // Two threads: the machines this runs on may have few cores, and decoding
    // a large image already takes one whole.
    static GThreadPool* p = g_thread_pool_new(&run_job, nullptr, 2, FALSE, nullptr);
    return p;
}

}  // namespace

void post_to_main_loop(std::function<void()> fn) {
    auto* job = new std::function<void()>(std::move(fn));
    // The callback returns G_SOURCE_REMOVE, so it runs once, and the destroy notify then deletes
    // the heap copy of the function.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
            (*static_cast<std::function<void()>*>(p))();
            return G_SOURCE_REMOVE;
        },
        job, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

void run_off_main_loop(std::function<void()> work, std::function<void()> done) {
    g_thread_pool_push(pool(), new Job{std::move(work), std::move(done)}, nullptr);
}

void run_on_worker(std::function<Result<Json>()> work, Reply done) {
    auto result = std::make_shared<Result<Json>>(Error{"the work did not finish"});
    run_off_main_loop(
        [work = std::move(work), result] {
            try {
                *result = work();
            } catch (const std::exception& e) {
                *result = Error{std::string("the work failed: ") + e.what()};
            }
        },
        [done = std::move(done), result] { done(std::move(*result)); });
}

}  // namespace orvik

// A failed case of a window test program ends that case only. Whatever it left (windows, panels,
// questions, menus, nested event loops, process-wide settings) is ended with it, so the program
// goes on with the next case instead of hanging in a question nobody answers or crashing in a
// window that outlived its case.
#pragma once

#include <chrono>
#include <functional>
#include <string>

class QObject;

namespace CaseGuard {

// The case cannot go on (a wait gave up, a step failed fatally): says why as a failure, answers
// every open question and menu with Escape and ends every nested event loop, so the case's calls
// return to its body; questions that come up after are answered so too until the case ends.
void abandon(const std::string& why);
bool isAbandoned();

// An object that lives as long as the case: what waits for something of the case (a timer
// looking for a question) and has nothing else to end with is its child, so that it never acts
// in a later case.
QObject* caseScope();

// Closes and deletes every window left without a parent, then what waits for deletion. Called
// after every case, and by fixtures before what those windows use goes.
void closeEveryWindow();

// Runs after every case (and its fixture) ended: state of a library that outlives the case
// (a stand-in reader or provider holding the case's locals) goes back to its default here.
// Returns true, so that a header can register with an inline variable.
bool atEveryCaseEnd(std::function<void()> reset);

// Watches every case of this program; called once by the test program's main().
void install();

// How long a case may stay in a nested event loop (a question nobody answers) before it is
// abandoned: 30 s, far beyond any wait a case takes; the guard's own test sets less.
void setNestedLoopBound(std::chrono::milliseconds bound);

} // namespace CaseGuard

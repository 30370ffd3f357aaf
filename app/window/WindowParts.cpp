/*
 * Gives one process-wide WindowParts, built on first use.
 */
#include "app/window/WindowParts.h"

WindowParts& WindowParts::shared() {
    static WindowParts parts;
    return parts;
}

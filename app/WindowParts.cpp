/*
 * Returns one WindowParts made on first use and shared afterwards.
 */
#include "app/WindowParts.h"

WindowParts& WindowParts::shared() {
    static WindowParts parts;
    return parts;
}

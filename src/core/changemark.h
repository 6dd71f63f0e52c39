#pragma once

#include <functional>

// Whether the open collection differs from its file: the window title's "*" and the question on
// close, Exit, Open and New read it, Save clears it.
//
// Two shares count. What the collection holds in memory, raised by every command that changes
// it and cleared only when memory and file agree again (load, save, new collection). And an edit
// that an editor outside the collection (the fast-edit form) holds and has not stored yet: it
// counts for as long as the editor holds it, so taking that edit back takes back its share alone
// and leaves every other change counted.
class CChangeMark
{
public:
    // A change went into the collection in memory.
    void set()
    {
        if (inMemory)
            return;
        inMemory = true;
        tell();
    }
    // Memory and file agree: just loaded, saved or made. An editor may have let go of its edit on
    // the way (a collection being left), so the observer hears of it even when memory was clean.
    void clear()
    {
        inMemory = false;
        tell();
    }

    // Either share: the collection in memory, or an edit still to be stored into it.
    explicit operator bool() const { return inMemory || (heldEdit && heldEdit()); }
    // The collection in memory alone.
    bool changedInMemory() const { return inMemory; }

    // Answers whether an editor holds an edit of the collection that it has not stored yet.
    void setHeldEditQuery(std::function<bool()> query) { heldEdit = std::move(query); }
    // Told whenever what the mark says may have changed.
    void setObserver(std::function<void()> observer) { changed = std::move(observer); }
    // The editor began, took back or dropped its edit.
    void heldEditChanged() const { tell(); }

private:
    void tell() const
    {
        if (changed)
            changed();
    }

    bool inMemory = false;
    std::function<bool()> heldEdit;
    std::function<void()> changed;
};

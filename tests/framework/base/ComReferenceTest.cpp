/*
 * Checks who owns a reference while a Util::ComReference is built, moved, reset, filled through an
 * out pointer and detached. A counting object on the stack takes the place of a real COM object,
 * and the tests read the outcome from its counters. The holders are declared after the objects
 * they point to, so they are destroyed first and their last Release still finds a live object.
 */
#include "base/ComReference.h"

#include <gtest/gtest.h>

#include <unknwn.h>

#include <utility>

namespace {

// A COM object that counts its references and notes how many it had when each Release
// came, and what the holder that released it held at that moment.
class CountedObject : public IUnknown {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ++releases;
        // Read in the middle of the call, to tell whether the holder changed its field before or
        // after releasing.
        if (watched)
            heldDuringRelease = watched->Get();
        ::SetLastError(ERROR_INVALID_HANDLE);
        // Reaching zero deletes nothing, since the tests keep these objects on the stack and read
        // the counters afterwards.
        return --references;
    }

    ULONG references = 1;  // the reference its creator hands over
    int releases = 0;
    const Util::ComReference<IUnknown>* watched = nullptr;
    IUnknown* heldDuringRelease = nullptr;
};

TEST(ComReference, TakesOverAnOwnedReferenceAndReleasesItOnce)
{
    CountedObject object;
    {
        Util::ComReference<IUnknown> held(&object);
        EXPECT_EQ(1u, object.references);
        Util::ComReference<IUnknown> moved(std::move(held));
        EXPECT_FALSE(held.IsValid());
        EXPECT_EQ(&object, moved.Get());
        Util::ComReference<IUnknown> assigned;
        assigned = std::move(moved);
        // Moving a holder onto itself must neither drop the pointer nor release it.
        assigned = std::move(assigned);
        EXPECT_EQ(&object, assigned.Get());
        EXPECT_EQ(0, object.releases);
    }
    EXPECT_EQ(1, object.releases);
    EXPECT_EQ(0u, object.references);
}

TEST(ComReference, AddRefToTakesAReferenceOfItsOwn)
{
    CountedObject object;
    {
        const auto held = Util::ComReference<IUnknown>::AddRefTo(&object);
        EXPECT_EQ(2u, object.references);
    }
    EXPECT_EQ(1u, object.references);
    EXPECT_FALSE(Util::ComReference<IUnknown>::AddRefTo(nullptr).IsValid());
}

// Each reference counts: a second reference to the same object replaces the first, which
// is released.
TEST(ComReference, ResetReleasesThePreviousReferenceAlsoToTheSameObject)
{
    CountedObject object;
    Util::ComReference<IUnknown> held(&object);
    // The count goes to 2 for the reference Reset takes over. A Reset that skipped equal pointers
    // would leave it there instead of at 1.
    object.AddRef();
    held.Reset(&object);
    EXPECT_EQ(1, object.releases);
    EXPECT_EQ(1u, object.references);
    EXPECT_EQ(&object, held.Get());
}

TEST(ComReference, ReleaseFindsTheFieldAlreadyChangedAndKeepsTheLastError)
{
    CountedObject first;
    CountedObject second;
    Util::ComReference<IUnknown> held(&first);
    first.watched = &held;
    ::SetLastError(ERROR_FILE_NOT_FOUND);
    held.Reset(&second);
    EXPECT_EQ(1, first.releases);
    EXPECT_EQ(&second, first.heldDuringRelease);
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), ::GetLastError());
    held.Detach();
}

TEST(ComReference, ReceiveReleasesWhatIsHeldAndTakesTheNewReference)
{
    CountedObject first;
    CountedObject second;
    Util::ComReference<IUnknown> held(&first);
    // The returned address is that of the emptied field, so a write through it lands in the
    // holder.
    void** out = held.Receive();
    EXPECT_EQ(1, first.releases);
    EXPECT_EQ(nullptr, *out);
    *out = static_cast<IUnknown*>(&second);
    EXPECT_EQ(&second, held.Get());
    EXPECT_EQ(&second, held.Detach());
    EXPECT_EQ(0, second.releases);
}

}  // namespace

// The form reader: every value kind, nested objects, binding by name, and broken streams.
#include <gtest/gtest.h>

#include "ClassRegistry.h"
#include "Events.h"
#include "PropertyValue.h"
#include "Published.h"
#include "Reader.h"
#include "TypInfo.h"
#include "support/StreamBuilder.h"

namespace {

// A component with one property of each value kind.
class TThing : public TComponent {
public:
    using TComponent::TComponent;
    int Small = 0, Big = 0;
    AnsiString Text, Wide, Mode, SubValue;
    bool Flag = false;
    std::vector<uint8_t> Data;
    std::vector<AnsiString> Options;
    // The stream holds a method name for this event. The reader's method lookup turns it into a
    // call on the root object.
    TNotifyEvent OnFire;
    // This and LoadedCalled are missing from the property table, so a stream cannot set them. They
    // only record that SetParentComponent and Loaded were called.
    TComponent* ParentComponent = nullptr;
    bool LoadedCalled = false;

    // Maps the names used in streams to members, then continues with the table of TComponent. The
    // dotted name Sub.Value leads straight to the plain member SubValue; no Sub object exists.
    static const TTypeInfo& StaticTypeInfo() {
        static constexpr TPropInfo properties[] = {
            {"Small", tkInteger, Field<&TThing::Small>},
            {"Big", tkInteger, Field<&TThing::Big>},
            {"Text", tkString, Field<&TThing::Text>},
            {"Wide", tkString, Field<&TThing::Wide>},
            {"Mode", tkIdent, Field<&TThing::Mode>},
            {"Flag", tkBoolean, Field<&TThing::Flag>},
            {"Data", tkBinary, Field<&TThing::Data>},
            {"Options", tkSet, Field<&TThing::Options>},
            {"Sub.Value", tkString, Field<&TThing::SubValue>},
            {"OnFire", tkMethod, Field<&TThing::OnFire>},
        };
        static constexpr TTypeInfo type(properties, &TComponent::StaticTypeInfo);
        return type;
    }
    const TTypeInfo& ClassTypeInfo() const override { return StaticTypeInfo(); }
    void SetParentComponent(TComponent* parent) override { ParentComponent = parent; }
    void Loaded() override {
        TComponent::Loaded();
        LoadedCalled = true;
    }
};

// Adds no properties and is unrelated to TThing, so an instance cannot be bound to a field of type
// TThing*.
class TOther : public TComponent {
public:
    using TComponent::TComponent;
};

// Has no property table of its own: ClassTypeInfo is inherited and returns the one of TThing.
// Fields and handlers are found by name through Published instead.
class TRoot : public TThing {
public:
    using TThing::TThing;
    TThing* Thing1 = nullptr;
    TThing* Inner = nullptr;
    int Fired = 0;
    void Fire(TObject*) { ++Fired; }
    // Published under a name that can be found, but its extra int does not match TNotifyEvent, so
    // assigning it to OnFire must be refused.
    void WrongShape(TObject*, int) {}
    static const TPublished<TRoot> Published;
};

const TPublished<TRoot> TRoot::Published("TRoot",
                                         {
                                             PublishedField("Thing1", &TRoot::Thing1),
                                             PublishedField("Inner", &TRoot::Inner),
                                             PublishedMethod("Fire", &TRoot::Fire),
                                             PublishedMethod("WrongShape", &TRoot::WrongShape),
                                         });

class ReaderTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. TRoot needs no registration because the
    // caller supplies the root instance, and TNobody stays unregistered for the unknown class
    // case.
    static void SetUpTestSuite() {
        RegisterComponentClass<TThing>("TThing");
        RegisterComponentClass<TOther>("TOther");
    }

    // Reads into the fixture's root. Both lookups work on that same instance, so children land in
    // its fields and events call its methods.
    void Read(const std::vector<uint8_t>& bytes) {
        TReader reader(bytes.data(), bytes.size());
        reader.ReadRootComponent(
            &root, "TRoot",
            [this](const AnsiString& name, TComponent* component) {
                return TRoot::Published.BindField(root, name, component);
            },
            [this](const AnsiString& name) { return TRoot::Published.FindMethod(root, name); });
    }

    // A valid stream exercising every value kind and two levels of children.
    static StreamBuilder FullStream() {
        // An object takes two End calls: the first closes its properties, the second its list of
        // children. An object opened between the two becomes a child of the one still open.
        StreamBuilder s;
        s.Signature().Object("TRoot", "Root");
        // Negative values show that the sign survives widening to int: the byte F5 must give -11,
        // not 245.
        s.Int8("Small", -11).Int16("Big", 485).String("Text", "MS Sans Serif");
        s.Wide("Wide", u"\u5EA7\u6A19 ok").Ident("Mode", "crCross").Bool("Flag", true);
        // The zero inside the data shows that a stored length, not a terminator, decides where the
        // block ends.
        s.Binary("Data", {1, 2, 3, 0, 255}).Set("Options", {"fsBold", "fsItalic"});
        s.String("Sub.Value", "dotted").Ident("OnFire", "Fire").End();
        s.Object("TThing", "Thing1").Int16("Big", -300).End();
        s.Object("TThing", "Inner").Bool("Flag", false).End();
        s.End();  // children of Inner
        s.End();  // children of Thing1
        // Thing1 is closed by now, so Loose is a child of the root. No published field has its
        // name, and it must still be created.
        s.Object("TOther", "Loose").End().End();
        s.End();  // children of the root
        return s;
    }

    TRoot root{nullptr};
};

TEST_F(ReaderTest, ReadsEveryValueKind) {
    Read(FullStream().Bytes());
    EXPECT_EQ(root.GetName(), "Root");
    EXPECT_EQ(root.Small, -11);
    EXPECT_EQ(root.Big, 485);
    EXPECT_EQ(root.Text, "MS Sans Serif");
    EXPECT_EQ(root.Wide, "\xAE\x79\xBC\xD0 ok");  // wide text arrives in code page 950
    EXPECT_EQ(root.Mode, "crCross");
    EXPECT_TRUE(root.Flag);
    EXPECT_EQ(root.Data, (std::vector<uint8_t>{1, 2, 3, 0, 255}));
    EXPECT_EQ(root.Options, (std::vector<AnsiString>{"fsBold", "fsItalic"}));
    EXPECT_EQ(root.SubValue, "dotted");
    // Stops the test here if no handler was bound, so that an empty event is never called.
    ASSERT_TRUE(root.OnFire);
    root.OnFire(&root);
    EXPECT_EQ(root.Fired, 1);
}

TEST_F(ReaderTest, BuildsNestedObjectsOwnedByTheRootAndBindsFields) {
    Read(FullStream().Bytes());
    // Inner counts too, although it is nested in Thing1: the root owns the whole tree. The order
    // is that of the stream, giving Thing1, Inner, Loose.
    ASSERT_EQ(root.ComponentCount(), 3);
    ASSERT_NE(root.Thing1, nullptr);
    ASSERT_NE(root.Inner, nullptr);
    EXPECT_EQ(root.Components(0), root.Thing1);
    EXPECT_EQ(root.Components(1), root.Inner);
    EXPECT_EQ(root.Components(2)->GetName(), "Loose");
    EXPECT_EQ(root.Thing1->Big, -300);
    EXPECT_EQ(root.Thing1->ParentComponent, &root);
    // Parent and owner differ here: the parent follows the nesting, the owner does not.
    EXPECT_EQ(root.Inner->ParentComponent, root.Thing1);
    EXPECT_EQ(root.Inner->GetOwner(), &root);
    EXPECT_TRUE(root.Thing1->LoadedCalled);
    EXPECT_TRUE(root.Inner->LoadedCalled);
    EXPECT_TRUE(root.LoadedCalled);
}

TEST_F(ReaderTest, EveryTruncationFailsWithAReadError) {
    std::vector<uint8_t> full = FullStream().Bytes();
    // Length 0 is included and the full length is not, as the complete stream is valid.
    for (size_t length = 0; length < full.size(); ++length) {
        // A new root for each cut: components left by an earlier failed read could raise the
        // duplicate name error and hide a cut that goes unnoticed.
        TRoot fresh(nullptr);
        // A copy of exactly this size, so that reading past the cut leaves the buffer instead of
        // finding the rest of the stream.
        std::vector<uint8_t> prefix(full.begin(), full.begin() + static_cast<ptrdiff_t>(length));
        TReader reader(prefix.data(), prefix.size());
        EXPECT_THROW(
            reader.ReadRootComponent(
                &fresh, "TRoot",
                [&](const AnsiString& n, TComponent* c) {
                    return TRoot::Published.BindField(fresh, n, c);
                },
                [&](const AnsiString& n) { return TRoot::Published.FindMethod(fresh, n); }),
            EReadError)
            << "cut after " << length << " of " << full.size() << " bytes";
    }
}

struct BrokenCase {
    const char* Name;
    // The reader is given a pointer into these bytes, so the case must outlive it.
    std::vector<uint8_t> Stream;
    const char* Message;  // the EReadError's message, or null to accept any
};

std::vector<BrokenCase> BrokenStreams() {
    // Leaves the property list of the root open. Cases about properties append to it directly;
    // cases about children call End first.
    auto root = [] { return StreamBuilder().Signature().Object("TRoot", "Root"); };
    // The oversized cases claim more than follows, such as a string of 200 bytes with one present.
    // The wide count 0x80000000, doubled for two-byte units, would wrap to 0 in 32 bits and slip
    // past a careless size check.
    return {
        {"bad signature", StreamBuilder().Text("TPF1").Object("TRoot", "Root").End().End().Bytes(),
         "Invalid stream format"},
        {"other root class", StreamBuilder().Signature().Object("TForm9", "R").End().End().Bytes(),
         "Invalid stream format"},
        {"unknown property", root().Int8("Nope", 1).End().End().Bytes(),
         "Error reading Root.Nope: Property Nope does not exist"},
        {"value of the wrong kind", root().String("Small", "x").End().End().Bytes(),
         "Error reading Root.Small: Invalid property value"},
        {"unknown value kind", root().Short("Small").Raw({99, 1}).End().End().Bytes(),
         "Invalid property value"},
        {"unknown handler", root().Ident("OnFire", "Missing").End().End().Bytes(),
         "Error reading Root.OnFire: Invalid property value"},
        {"handler of another shape", root().Ident("OnFire", "WrongShape").End().End().Bytes(),
         "Error reading Root.OnFire: Invalid property value"},
        {"unknown class", root().End().Object("TNobody", "X").End().End().End().Bytes(),
         "Class TNobody not found"},
        {"field of another class",
         root().End().Object("TOther", "Thing1").End().End().End().Bytes(),
         "Field Root.Thing1 does not fit class TOther"},
        {"duplicate name",
         root()
             .End()
             .Object("TOther", "A")
             .End()
             .End()
             .Object("TOther", "A")
             .End()
             .End()
             .End()
             .Bytes(),
         "A component named A already exists"},
        {"oversized short string", root().Raw({200, 'S'}).Bytes(), "Stream read error"},
        {"oversized block", root().Short("Data").Raw({10}).U32(0xFFFFFFFFu).Raw({1, 2}).Bytes(),
         "Stream read error"},
        {"oversized wide string",
         root().Short("Wide").Raw({18}).U32(0x80000000u).Raw({1, 0}).Bytes(), "Stream read error"},
    };
}

TEST_F(ReaderTest, BrokenStreamsFailWithAReadError) {
    for (const BrokenCase& broken : BrokenStreams()) {
        TRoot fresh(nullptr);
        TReader reader(broken.Stream.data(), broken.Stream.size());
        // Caught by hand rather than with EXPECT_THROW, because the message is compared as well.
        try {
            reader.ReadRootComponent(
                &fresh, "TRoot",
                [&](const AnsiString& n, TComponent* c) {
                    return TRoot::Published.BindField(fresh, n, c);
                },
                [&](const AnsiString& n) { return TRoot::Published.FindMethod(fresh, n); });
            // Reached only if the read returns normally. An exception of another type leaves the
            // loop and fails the whole test.
            ADD_FAILURE() << broken.Name << ": read without an error";
        } catch (const EReadError& error) {
            if (broken.Message) {
                EXPECT_EQ(error.Message, broken.Message) << broken.Name;
            }
        }
    }
}

TEST_F(ReaderTest, DeepNestingIsRefused) {
    StreamBuilder s;
    // Closes only the properties of the root, so N0 becomes its child, N1 a child of N0, and so on
    // for 100 levels.
    s.Signature().Object("TRoot", "Root").End();
    for (int depth = 0; depth < 100; ++depth)
        s.Object("TOther", "N" + std::to_string(depth)).End();
    // Closes 101 lists of children, those of the 100 nested objects and the root. The stream is
    // complete, which leaves its depth as the reason to refuse it.
    for (int depth = 0; depth <= 100; ++depth)
        s.End();
    EXPECT_THROW(Read(s.Bytes()), EReadError);
}

TEST(ComponentTest, OwnerFreesWhatItOwnsAndChildrenLeaveTheirOwner) {
    // Static because a member function of a local class cannot use an automatic variable of the
    // enclosing function.
    static int destroyed = 0;
    struct TCounted : TComponent {
        using TComponent::TComponent;
        ~TCounted() override { ++destroyed; }
    };
    // Starts from zero again when the test is repeated within one process.
    destroyed = 0;
    auto* owner = new TComponent(nullptr);
    auto* a = new TCounted(owner);
    new TCounted(a);  // owned by a, freed with it
    auto* b = new TCounted(owner);
    b->SetName("b");
    EXPECT_EQ(owner->FindComponent("b"), b);
    // Destroys a and the component it owns, hence 2. Only b remains with the owner, whose deletion
    // brings the count to 3; an entry left behind for a would be freed twice.
    delete a;  // leaves its owner
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(owner->ComponentCount(), 1);
    delete owner;
    EXPECT_EQ(destroyed, 3);
}

}  // namespace

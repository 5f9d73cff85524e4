// Part prices, the token counters and the affordability tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/rules/GameState.h"
#include "engine/rules/Prices.h"

namespace varnix {
namespace {

using Tokens = std::vector<std::int32_t>;

// Token lists by kind counts, in kind order.
Tokens Make(int sun, int water, int co2, int mineral) {
    Tokens t;
    // insert with a count of 0 adds nothing, so each argument may be 0 but not negative. The
    // result is grouped by kind: Make(2, 0, 4, 1) gives SUN, SUN, four CO2 and one MINERAL, seven
    // tokens in all.
    t.insert(t.end(), sun, SUN);
    t.insert(t.end(), water, WATER);
    t.insert(t.end(), co2, CO2);
    t.insert(t.end(), mineral, MINERAL);
    return t;
}

// The case tables fill this by position, so the order of the fields matters: {plenty, false, true}
// means no STEM but a LEAF. A case that names only tokens is a player with a STEM, no LEAF,
// outside the opening round.
struct Holding {
    Tokens List;
    bool HasStem = true;
    bool HasLeaf = false;
    bool OpeningRound = false;
};

// The record is far too big for the stack.
std::unique_ptr<GameState> MakeState(int p, const Holding& holding) {
    // make_unique value-initialises the record, and the tests lean on that: the player who is not
    // set up must have a count of 0.
    auto s = std::make_unique<GameState>();
    // Players are numbered from 1, the arrays from 0. Here p must be 1 or 2.
    const int i = p - 1;
    // The copy has no bounds check, so a list must not hold more than MaxTokens entries.
    for (std::size_t k = 0; k < holding.List.size(); ++k) {
        s->Tokens[i][k] = holding.List[k];
    }
    s->TokenCount[i] = static_cast<std::int32_t>(holding.List.size());
    s->HasStem[i] = holding.HasStem;
    s->HasLeaf[i] = holding.HasLeaf;
    // This flag is one for the whole game, not one per player, so the other player is judged under
    // the same round.
    s->OpeningRound = holding.OpeningRound;
    return s;
}

// Filled by position in the case table, so changing the order of these fields would silently
// change what each row expects.
struct Expect {
    bool Leaf, Stem, Root, Trunk, Fruit;
};

// Asks about each part twice, by its own function and through CanBuy with the kind, so that the
// two routes cannot drift apart.
void CheckTests(const GameState& s, int p, const Expect& e) {
    EXPECT_EQ(CanBuyLeaf(s, p), e.Leaf) << "LEAF";
    EXPECT_EQ(CanBuyStem(s, p), e.Stem) << "STEM";
    EXPECT_EQ(CanBuyRoot(s, p), e.Root) << "ROOT";
    EXPECT_EQ(CanBuyTrunk(s, p), e.Trunk) << "TRUNK";
    EXPECT_EQ(CanBuyFruit(s, p), e.Fruit) << "FRUIT";
    // CanBuyAny must be exactly the "or" of the five answers, including the leaf-first rule that
    // can block the other four.
    EXPECT_EQ(CanBuyAny(s, p), e.Leaf || e.Stem || e.Root || e.Trunk || e.Fruit) << "any";
    EXPECT_EQ(CanBuy(s, p, LEAF), e.Leaf);
    EXPECT_EQ(CanBuy(s, p, STEM), e.Stem);
    EXPECT_EQ(CanBuy(s, p, ROOT), e.Root);
    EXPECT_EQ(CanBuy(s, p, TRUNK), e.Trunk);
    EXPECT_EQ(CanBuy(s, p, FRUIT), e.Fruit);
    // Numbers that are no part are refused even for a player who can afford everything.
    EXPECT_FALSE(CanBuy(s, p, NoPart));
    EXPECT_FALSE(CanBuy(s, p, 6));
}

TEST(Prices, EachKindsTokensInOrder) {
    // Copied into a vector, because a vector compares by content with == and prints its values
    // when a check fails.
    const auto price = [](std::int32_t kind) {
        const auto span = PriceOf(kind);
        return Tokens(span.begin(), span.end());
    };
    EXPECT_EQ(price(LEAF), (Tokens{SUN, WATER, WATER}));
    EXPECT_EQ(price(STEM), (Tokens{SUN, SUN, WATER, CO2, CO2}));
    EXPECT_EQ(price(ROOT), (Tokens{WATER, CO2, CO2}));
    EXPECT_EQ(price(TRUNK), (Tokens{SUN, SUN, CO2, CO2, CO2, CO2, MINERAL, MINERAL, MINERAL}));
    EXPECT_EQ(price(FRUIT), (Tokens{SUN, SUN, WATER, WATER, MINERAL, MINERAL}));
    // A kind outside the known parts gives an empty price, not a failure, so a caller can loop
    // over it without a test of its own.
    for (std::int32_t kind : {0, 6, -1, 100}) {
        EXPECT_TRUE(PriceOf(kind).empty()) << "kind " << kind;
    }
}

// The rows fix these rules. The LEAF test asks for a STEM, two WATER and no opening round, but not
// for the SUN in its price. While no LEAF is laid and one could be bought, the four other parts
// are refused. ROOT needs a STEM as well as its tokens; STEM, TRUNK and FRUIT go by tokens alone.
TEST(Affordability, Cases) {
    struct Case {
        const char* Name;
        Holding Player;
        Expect Result;
    };
    // Nine of each kind covers any price; the most that one part asks of a kind is the four CO2 of
    // the TRUNK.
    const Tokens plenty = Make(9, 9, 9, 9);
    const Expect none{false, false, false, false, false};
    // The rows named "exactly" hold just the price, the "short" ones lack one token of a kind,
    // which pins the limit from both sides. Other parts may still be affordable: STEM's two SUN,
    // one WATER and two CO2 contain the whole price of a ROOT, and FRUIT without one SUN still has
    // the two WATER of a LEAF.
    const Case cases[] = {
        {"initial position",
         {{SUN, SUN, WATER, WATER, CO2, CO2, CO2, CO2, MINERAL, SUN}},
         {true, false, false, false, false}},
        {"after paying the LEAF", {Make(2, 0, 4, 1)}, none},
        {"two WATER and no SUN: the LEAF still glows, and comes first",
         {Make(0, 2, 9, 9)},
         {true, false, false, false, false}},
        {"plenty, no LEAF laid yet: the LEAF comes first", {plenty},
         {true, false, false, false, false}},
        {"plenty, a LEAF laid", {plenty, true, true}, {true, true, true, true, true}},
        {"one WATER and no LEAF: the others are judged by tokens", {Make(2, 1, 4, 3)},
         {false, true, true, true, false}},
        {"no STEM: neither LEAF nor ROOT", {plenty, false, false},
         {false, true, false, true, true}},
        {"no STEM but a LEAF", {plenty, false, true}, {false, true, false, true, true}},
        {"opening round: no LEAF, and the leaf-first rule never blocks",
         {plenty, true, false, true},
         {false, true, true, true, true}},
        {"opening round without a STEM", {plenty, false, false, true},
         {false, true, false, true, true}},
        {"no tokens", {{}, true, true}, none},
        {"tokens of no kind", {Tokens(20, 0), true, true}, none},

        {"TRUNK exactly", {Make(2, 0, 4, 3), true, true}, {false, false, false, true, false}},
        {"TRUNK one SUN short", {Make(1, 0, 4, 3), true, true}, none},
        {"TRUNK one MINERAL short", {Make(2, 0, 4, 2), true, true}, none},
        {"TRUNK one CO2 short", {Make(2, 0, 3, 3), true, true}, none},

        {"FRUIT exactly", {Make(2, 2, 0, 2), true, true}, {true, false, false, false, true}},
        {"FRUIT one SUN short", {Make(1, 2, 0, 2), true, true}, {true, false, false, false, false}},
        {"FRUIT one WATER short", {Make(2, 1, 0, 2), true, true}, none},
        {"FRUIT one MINERAL short", {Make(2, 2, 0, 1), true, true},
         {true, false, false, false, false}},

        {"STEM exactly", {Make(2, 1, 2, 0), true, true}, {false, true, true, false, false}},
        {"STEM one SUN short", {Make(1, 1, 2, 0), true, true}, {false, false, true, false, false}},
        {"STEM without WATER", {Make(2, 0, 2, 0), true, true}, none},
        {"STEM one CO2 short", {Make(2, 1, 1, 0), true, true}, none},

        {"ROOT exactly", {Make(0, 1, 2, 0), true, true}, {false, false, true, false, false}},
        {"ROOT one CO2 short", {Make(0, 1, 1, 0), true, true}, none},
        {"ROOT without WATER", {Make(0, 0, 2, 0), true, true}, none},

        {"LEAF needs two WATER", {Make(9, 1, 9, 9), true, true}, {false, true, true, true, false}},
    };
    for (const Case& c : cases) {
        // Both seats run the same case, so a mix-up of the two players' lists or flags shows.
        for (int p = 1; p <= 2; ++p) {
            SCOPED_TRACE(std::string(c.Name) + ", player " + std::to_string(p));
            auto s = MakeState(p, c.Player);
            CheckTests(*s, p, c.Result);
            // The other player holds nothing.
            CheckTests(*s, 3 - p, none);
        }
    }
}

TEST(Affordability, TheOrderOfTheTokensDoesNotMatter) {
    // These are the TRUNK's nine tokens, two SUN, four CO2 and three MINERAL, shuffled. The test
    // must count by kind, not compare with the price entry by entry.
    Holding holding{{MINERAL, CO2, SUN, CO2, MINERAL, CO2, SUN, MINERAL, CO2}, true, true};
    auto s = MakeState(1, holding);
    EXPECT_TRUE(CanBuyTrunk(*s, 1));
}

TEST(Counters, CountEachKindOfThePlayer) {
    // The 0 and the 9 belong to none of the four kinds: the counters find 3 + 2 + 1 + 1 = 7 of the
    // nine entries.
    auto s = MakeState(1, {{WATER, SUN, MINERAL, CO2, SUN, WATER, SUN, 0, 9}});
    EXPECT_EQ(CountSun(*s, 1), 3);
    EXPECT_EQ(CountWater(*s, 1), 2);
    EXPECT_EQ(CountCO2(*s, 1), 1);
    EXPECT_EQ(CountMinerals(*s, 1), 1);
    EXPECT_EQ(CountSun(*s, 2), 0);
    // Any number but 1 reads player 2's list.
    s->Tokens[1][0] = CO2;
    s->TokenCount[1] = 1;
    for (int p : {2, 0, 3}) {
        EXPECT_EQ(CountCO2(*s, p), 1) << "player " << p;
        EXPECT_EQ(CountSun(*s, p), 0) << "player " << p;
    }
}

TEST(Counters, EntriesBeyondTheCountAreNeverCounted) {
    // Make groups the kinds, so the two MINERAL are at indexes 6 and 7, and lowering the count to
    // 7 cuts off just the last one.
    auto s = MakeState(1, {Make(2, 2, 2, 2), true, true});
    EXPECT_TRUE(CanBuyFruit(*s, 1));
    // Stale tokens after the list: as from a removal or an earlier game.
    for (int k = 8; k < 100; ++k) {
        s->Tokens[0][k] = SUN;
    }
    s->TokenCount[0] = 7;  // the last MINERAL is no longer held
    EXPECT_EQ(CountSun(*s, 1), 2);
    EXPECT_EQ(CountMinerals(*s, 1), 1);
    // FRUIT needs two MINERAL and only one is left within the count.
    EXPECT_FALSE(CanBuyFruit(*s, 1));

    s->TokenCount[0] = 0;
    EXPECT_EQ(CountSun(*s, 1), 0);
    EXPECT_EQ(CountWater(*s, 1), 0);
    EXPECT_EQ(CountCO2(*s, 1), 0);
    EXPECT_EQ(CountMinerals(*s, 1), 0);
    // STEM and LEAF are still set, so the refusals come from the empty list alone.
    CheckTests(*s, 1, {false, false, false, false, false});
}

TEST(Counters, DamagedCountsReadOnlyTheList) {
    auto s = std::make_unique<GameState>();
    s->HasStem[0] = s->HasStem[1] = true;
    // Each list holds a single kind, so one step past the end of player 1's list would show up as
    // a WATER among the SUN.
    for (std::int32_t k = 0; k < MaxTokens; ++k) {
        s->Tokens[0][k] = SUN;
        s->Tokens[1][k] = WATER;
    }
    // Player 1's list is followed by player 2's; player 2's by the end of
    // the record.
    for (std::int32_t count : {MaxTokens, MaxTokens + 1, 1000000, 2147483647}) {
        s->TokenCount[0] = count;
        s->TokenCount[1] = count;
        EXPECT_EQ(CountSun(*s, 1), MaxTokens) << "count " << count;
        EXPECT_EQ(CountWater(*s, 1), 0) << "count " << count;
        EXPECT_EQ(CountWater(*s, 2), MaxTokens) << "count " << count;
        EXPECT_EQ(CountSun(*s, 2), 0) << "count " << count;
        EXPECT_TRUE(CanBuyLeaf(*s, 2));
        // The STEM is there, but the LEAF needs WATER, and player 1 would find some only by
        // reading on into player 2's list.
        EXPECT_FALSE(CanBuyLeaf(*s, 1));
    }
    // A negative count is an empty list. The lowest value is written as a subtraction because
    // 2147483648 does not fit an int, and the values of this list must share one type.
    for (std::int32_t count : {-1, -10240, -2147483647 - 1}) {
        s->TokenCount[0] = count;
        s->TokenCount[1] = count;
        EXPECT_EQ(CountSun(*s, 1), 0) << "count " << count;
        EXPECT_EQ(CountWater(*s, 2), 0) << "count " << count;
        EXPECT_FALSE(CanBuyAny(*s, 1));
        EXPECT_FALSE(CanBuyAny(*s, 2));
    }
}

// A LEAF paid token by token: each test reads the list as it stands, and a
// SUN that is not there is simply not taken.
TEST(Affordability, FollowsThePaymentTokenByToken) {
    auto s = MakeState(1, {Make(0, 2, 0, 0)});
    const auto price = PriceOf(LEAF);
    ASSERT_EQ(price.size(), 3u);
    EXPECT_TRUE(CanBuyLeaf(*s, 1));
    // No SUN is held, so the removal reports false and leaves the list alone; both WATER are still
    // there for the next test.
    EXPECT_FALSE(RemoveToken(*s, 1, price[0]));
    EXPECT_TRUE(CanBuyLeaf(*s, 1));
    EXPECT_TRUE(RemoveToken(*s, 1, price[1]));
    // One WATER is left, below the two that the test asks for, although the payment is not
    // finished.
    EXPECT_FALSE(CanBuyLeaf(*s, 1));
    EXPECT_TRUE(RemoveToken(*s, 1, price[2]));
    EXPECT_EQ(s->TokenCount[0], 0);

    // The give-back returns the same tokens in the same order.
    for (std::int32_t kind : price) {
        EXPECT_TRUE(AppendToken(*s, 1, kind));
    }
    // The whole price is appended, including the SUN that was never taken: the list went from two
    // tokens to none and now holds three.
    EXPECT_EQ(s->TokenCount[0], 3);
    EXPECT_EQ(s->Tokens[0][0], SUN);
    EXPECT_TRUE(CanBuyLeaf(*s, 1));
}

}  // namespace
}  // namespace varnix

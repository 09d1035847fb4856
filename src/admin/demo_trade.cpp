/*
 * Makes up several weeks of trade for a demo database: purchases from suppliers, delivered and
 * open customer orders, and the running ledgers of both sides, then writes them with BatchInsert.
 * The steps share member lists and depend on their order: numberOrders needs all orders,
 * makeLedgers copies the purchase and sale numbers, and writeTrade comes last. On the way the
 * goods and partners in memory get their latest prices, dates and balances, which writeTrade does
 * not store. Serials of goods and partners are taken to be list position plus one.
 */
#include "admin/batch_insert.h"
#include "admin/demo_data_parts.h"

namespace velmora::demo {

// A partner with Y in factory pays the price held for these goods in lastFactory as it stands,
// without level price or discount. If there is no such entry, the normal path below applies.
qint64 Generator::priceFor(const Partner& p, const Goods& g) const
{
    if (p.factory == u"Y")
        if (auto it = p.lastFactory.find(g.srl); it != p.lastFactory.end())
            return it->second;
    // Levels 71 to 80 map to slots 0 to 9, so 73 reads slot 2; a level outside that range falls to
    // slot 9 instead of indexing past the prices.
    const qint64 index = p.level >= 71 && p.level <= 80 ? p.level - 71 : 9;
    qint64 price = g.level[size_t(index)];
    // The amount taken off is rounded half up: 15 percent of 1250 is 187.5, so 188 comes off and
    // 1062 is left. A zero or negative entry leaves the price alone.
    if (auto it = p.discounts.find(g.item); it != p.discounts.end() && it->second > 0)
        price -= qint64(double(price) * double(it->second) / 100.0 + 0.5);
    return price;
}

std::vector<Line> Generator::pickLines(const Partner& p, int count, qint64 lineState)
{
    std::vector<Line> lines;
    // Goods already taken are drawn again, so asking for more lines than there are goods would
    // loop forever. The cap relies on m_onSale listing no goods twice.
    count = std::min<int>(count, int(m_onSale.size()));
    std::vector<qint64> taken;
    while (int(lines.size()) < count) {
        const qint64 gi = m_rng.pick(m_onSale);
        if (std::find(taken.begin(), taken.end(), gi) != taken.end())
            continue;
        taken.push_back(gi);
        const Goods& g = m_goods[size_t(gi)];
        Line l;
        l.goods = gi;
        // Goods sold by the box or ball are ordered in whole ones: with 12 in a box, a draw of 2
        // gives a quantity of 24.
        if (g.deliveryUnit == u"box")
            l.qty = g.boxIn * m_rng.range(1, 3);
        else if (g.deliveryUnit == u"ball")
            l.qty = g.ballIn * m_rng.range(1, 4);
        else
            l.qty = m_rng.range(1, 24);
        l.price = priceFor(p, g);
        l.state = lineState;
        l.cost = g.purchase;
        lines.push_back(l);
    }
    return lines;
}

// With a list, it looks for a customer not yet in it and adds that one. After 50 failed draws, as
// when orders outnumber customers, it takes anyone, so the call ends but a repeat is possible. A
// null list goes straight to the free draw. The reference points into m_partners, and m_customers
// must not be empty.
const Partner& Generator::randomCustomer(std::vector<qint64>* used)
{
    for (int attempt = 0; used && attempt < 50; ++attempt) {
        const qint64 c = m_rng.pick(m_customers);
        if (std::find(used->begin(), used->end(), c) == used->end()) {
            used->push_back(c);
            return m_partners[size_t(c)];
        }
    }
    return m_partners[size_t(m_rng.pick(m_customers))];
}

// Walks from 20 days ago to yesterday, oldest first; the numbering and the last purchase prices
// below both count on that order.
void Generator::makePurchases()
{
    if (m_suppliers.empty() || m_goods.empty())
        return;
    for (qint64 d = 20; d >= 1; --d) {
        // Every third day has two purchases, one after 8 and one after 10 o'clock, which makes 26
        // in all.
        const int count = d % 3 == 0 ? 2 : 1;
        for (int k = 0; k < count; ++k) {
            Purchase pu;
            pu.at = QDateTime(m_today.addDays(-d), QTime(8 + k * 2, 10 + int(d % 40)));
            pu.member = m_partners[size_t(m_suppliers[size_t(d + k) % m_suppliers.size()])].srl;
            // The second purchase of six days ago is the only one of type 1, a return to the
            // supplier: it has a single line, keeps nothing left and lowers the debt in
            // makeLedgers.
            pu.buyType = (d == 6 && k == 1) ? 1 : 0;
            std::vector<qint64> own;
            for (const Goods& g : m_goods)
                if (g.supplier == pu.member)
                    own.push_back(g.srl - 1);
            // A supplier with fewer than three goods of its own also gets candidates from the
            // front of the goods list, until there are twelve or the list ends.
            if (own.size() < 3)
                for (qint64 gi = 0; gi < qint64(m_goods.size()) && own.size() < 12; ++gi)
                    own.push_back(gi);
            const qint64 lines =
                std::min<qint64>(pu.buyType == 1 ? 1 : m_rng.range(3, 8), qint64(own.size()));
            std::vector<qint64> taken;
            while (qint64(pu.items.size()) < lines) {
                const qint64 gi = m_rng.pick(own);
                if (std::find(taken.begin(), taken.end(), gi) != taken.end())
                    continue;
                taken.push_back(gi);
                const Goods& g = m_goods[size_t(gi)];
                const qint64 qty = pu.buyType == 1 ? m_rng.range(1, 6) : g.boxIn * m_rng.range(2, 10);
                // The price strays up to three percent either side of the goods' purchase price: a
                // draw of 0 gives the factor 0.97, 50 gives 1.00 and 100 gives 1.03, before
                // round10.
                const qint64 price =
                    round10(double(g.purchase) * (0.97 + 0.06 * double(m_rng.range(0, 100)) / 100.0));
                // Older lots are mostly sold already; what remains is what picking takes first.
                const qint64 left = pu.buyType == 1 ? 0
                                    : d > 12        ? qty * m_rng.range(0, 30) / 100
                                                    : qty * m_rng.range(40, 100) / 100;
                // The share left is cut to whole pieces: 24 bought with a draw of 30 leave 7, not
                // 7.2.
                pu.items.push_back({gi, qty, price, left});
            }
            m_purchases.push_back(std::move(pu));
        }
    }
    // Purchase numbers restart every day, in time order.
    std::map<QDate, qint64> perDay;
    // The list was filled in time order, so no sort is needed. A new day starts at 0 in the map
    // and its first purchase gets number 1.
    for (Purchase& pu : m_purchases)
        pu.buyNo = ++perDay[pu.at.date()];
    // Later purchases overwrite earlier ones, so goods end up with the price and date of their
    // newest purchase; returns do not count.
    for (const Purchase& pu : m_purchases)
        if (pu.buyType == 0)
            for (const auto& it : pu.items) {
                Goods& g = m_goods[size_t(it.goods)];
                g.lastPurchasePrice = it.price;
                g.lastPurchaseDate = ymd(pu.at.date());
            }
}

// Builds 42 finished orders over the last two weeks, two delivered today and fourteen still open.
// None has its sale number yet; numberOrders gives it once all times are known.
void Generator::makeOrders()
{
    if (m_customers.empty() || m_onSale.empty())
        return;
    // Delivered orders of the last two weeks, a return among them now and then.
    static const qint64 types[] = {2, 3, 4, 1, 5};
    // Moves on for sales only, since a return takes type 2 without reading it; the 40 sales go
    // round the five types eight times.
    int t = 0;
    for (qint64 d = 14; d >= 1; --d) {
        for (int k = 0; k < 3; ++k) {
            Order o;
            o.at =
                QDateTime(m_today.addDays(-d), QTime(9 + k * 2, 30 + int(d % 20), int(m_rng.range(0, 59))));
            o.delivered = true;
            // The latest order of a day is taken before 14:00, so with 150 minutes added it is out
            // before the 19:00 collections in makeLedgers.
            o.deliveredAt = o.at.addSecs(150 * 60);
            o.saleType = (k == 2 && (d == 4 || d == 9)) ? 1 : 0;
            o.orderType = o.saleType == 1 ? 2 : types[t++ % 5];
            o.state = 3;
            o.deliveryNo = o.saleType == 1 ? 0 : k + 1;
            o.staff = o.orderType == 2 || o.orderType == 3 ? m_rng.range(2, 4) : 0;
            o.deliveryStaff = o.saleType == 1 ? o.staff : 5;
            o.checkState = d >= 2 ? 2 : 0;
            const Partner& p = randomCustomer();
            o.member = p.srl;
            o.lines = pickLines(p, int(m_rng.range(2, 7)), 2);
            // A return delivers nothing, and makeLedgers and writeTrade read its quantity from qty
            // instead. A sale line now and then falls short, but not below zero: 2 ordered less 3
            // gives 0.
            for (Line& l : o.lines) {
                if (o.saleType == 1)
                    l.delivered = 0;
                else
                    l.delivered = m_rng.chance(10) ? std::max<qint64>(0, l.qty - m_rng.range(1, 3)) : l.qty;
            }
            m_orders.push_back(std::move(o));
        }
    }
    // Today's orders stay on today also just after midnight: their offsets shrink to fit.
    const qint64 sinceMidnight = QTime(0, 0).secsTo(m_now.time());
    auto earlierToday = [&](qint64 seconds) {
        constexpr qint64 span = 7 * 3600 + 60; // the largest offset used below, and a minute
        // At 03:30:30 there are 12630 seconds behind us, half of span, so an offset of seven hours
        // shrinks to 12600 seconds and lands at 00:00:30. From 07:01 on offsets count in full. The
        // extra minute in span keeps the longest one clear of midnight.
        return m_now.addSecs(-qint64(double(seconds) * std::min(1.0, double(sinceMidnight) / double(span))));
    };
    // Two of today's orders are already out.
    for (int k = 0; k < 2; ++k) {
        Order o;
        o.at = earlierToday(7 * 3600 - k * 1800);
        o.delivered = true;
        o.deliveredAt = earlierToday(4 * 3600 - k * 1800);
        o.orderType = k == 0 ? 3 : 2;
        o.state = 3;
        o.deliveryNo = k + 1;
        o.staff = 3;
        o.deliveryStaff = 5;
        const Partner& p = randomCustomer();
        o.member = p.srl;
        o.lines = pickLines(p, int(m_rng.range(2, 5)), 2);
        for (Line& l : o.lines)
            l.delivered = l.qty;
        m_orders.push_back(std::move(o));
    }
    // Open orders of every channel and state.
    struct OpenDef
    {
        // Minutes count back from now for today, but from 20:00 for an earlier day: 1 and 300 mean
        // yesterday at 15:00.
        int daysBack, minutesBack;
        qint64 orderType, saleType, state;
        int picked; // 0 none, 1 some, 2 all lines
    };
    static const OpenDef open[] = {
        {1, 300, 2, 0, 1, 0}, {1, 180, 4, 0, 0, 0}, {0, 400, 2, 0, 2, 1}, {0, 380, 3, 0, 2, 0},
        {0, 350, 4, 0, 2, 2}, {0, 300, 2, 0, 1, 0}, {0, 260, 3, 0, 1, 0}, {0, 220, 3, 1, 1, 0},
        {0, 180, 5, 0, 1, 0}, {0, 150, 1, 0, 1, 0}, {0, 120, 4, 0, 0, 0}, {0, 90, 1, 0, 0, 0},
        {0, 45, 4, 0, 0, 0},  {0, 20, 2, 0, 1, 0},
    };
    // Kept across the whole table, so the open orders go to different customers as long as the
    // draws find new ones.
    std::vector<qint64> used;
    qint64 sequence = 0;
    for (const OpenDef& def : open) {
        Order o;
        o.at = def.daysBack == 0 ? earlierToday(qint64(def.minutesBack) * 60)
                                 : QDateTime(m_today.addDays(-def.daysBack), QTime(20, 0))
                                       .addSecs(-qint64(def.minutesBack) * 60);
        o.orderType = def.orderType;
        o.saleType = def.saleType;
        o.state = def.state;
        o.deliveryNo = def.state == 2 ? ++sequence : 0;
        o.staff = def.orderType == 2 || def.orderType == 3 ? m_rng.range(2, 4) : 0;
        const Partner& p = randomCustomer(&used);
        o.member = p.srl;
        // Lines typed in the office are to be picked (1); device and outside orders start at 0.
        o.lines = pickLines(p, int(m_rng.range(2, 8)), def.orderType == 2 ? 1 : 0);
        for (size_t i = 0; i < o.lines.size(); ++i) {
            Line& l = o.lines[i];
            // With some lines picked it is every second one, starting at the first. The first line
            // comes out one short, so 12 ordered shows 11; a quantity of 1 stays whole, or the
            // line would be picked with nothing.
            if (def.picked == 2 || (def.picked == 1 && i % 2 == 0)) {
                l.state = 2;
                l.delivered = i == 0 && l.qty > 1 ? l.qty - 1 : l.qty;
            }
        }
        m_orders.push_back(std::move(o));
    }
}

// Open and delivered orders share one number series per day, so they are sorted together by time
// through pointers, while m_orders keeps its own order. This has to run before makeLedgers, which
// copies saleNo into its rows.
void Generator::numberOrders()
{
    std::vector<Order*> byTime;
    for (Order& o : m_orders)
        byTime.push_back(&o);
    std::stable_sort(byTime.begin(), byTime.end(),
                     [](const Order* a, const Order* b) { return a->at < b->at; });
    std::map<QDate, qint64> perDay;
    for (Order* o : byTime)
        o->saleNo = ++perDay[o->at.date()];
}

// Replays all movements in time order with a running balance per partner, so each row's opening
// total is that partner's previous end. Customers come first, then suppliers.
void Generator::makeLedgers()
{
    std::vector<Movement> moves;
    int seq = 0;
    for (const Order& o : m_orders) {
        if (!o.delivered)
            continue;
        Movement mv;
        // The debt arises on delivery, so the row is sorted and saved by that time, while regdate
        // and regtime stay those of the order.
        mv.at = o.deliveredAt;
        mv.seq = seq++;
        mv.kind = o.saleType == 1 ? Movement::Return : Movement::Sale;
        mv.member = o.member;
        for (const Line& l : o.lines)
            mv.amount += l.price * (o.saleType == 1 ? l.qty : l.delivered);
        mv.saleNo = o.saleNo;
        mv.regdate = ymd(o.at.date());
        mv.regtime = hms(o.at.time());
        mv.staff = o.deliveryStaff;
        moves.push_back(mv);
    }
    // Checkpoints carry no amount; they mark the evenings on which customers pay, so payments see
    // just the deliveries made up to then.
    for (qint64 d : {13, 10, 7, 5, 3, 1}) {
        Movement mv;
        mv.at = QDateTime(m_today.addDays(-d), QTime(19, 0));
        mv.seq = seq++;
        mv.kind = Movement::Checkpoint;
        moves.push_back(mv);
    }
    // std::sort is not stable, so seq decides between movements of the same time.
    std::sort(moves.begin(), moves.end(), [](const Movement& a, const Movement& b) {
        return a.at != b.at ? a.at < b.at : a.seq < b.seq;
    });

    // Keyed by partner serial, for customers and suppliers alike; a partner not seen yet counts as
    // 0.
    QHash<qint64, qint64> balance;
    auto partner = [&](qint64 srl) -> Partner& { return m_partners[size_t(srl - 1)]; };
    for (const Movement& mv : moves) {
        if (mv.kind != Movement::Checkpoint) {
            Ledger l;
            l.srl = qint64(m_saleLedger.size()) + 1;
            l.regdate = mv.regdate;
            l.regtime = mv.regtime;
            l.saleNo = mv.saleNo;
            l.member = mv.member;
            l.total = balance.value(mv.member);
            l.amount = mv.amount;
            // A balance of 50000 becomes 62000 after a sale of 12000, and then 57000 after a
            // return of 5000.
            l.end = mv.kind == Movement::Sale ? l.total + mv.amount : l.total - mv.amount;
            l.datatype = mv.kind == Movement::Sale ? 0 : 1;
            l.saveDate = ymd(mv.at.date());
            l.saveTime = hms(mv.at.time());
            l.staff = mv.staff;
            balance[mv.member] = l.end;
            partner(mv.member).lastOrderDate = dashed(mv.at.date());
            m_saleLedger.push_back(l);
            continue;
        }
        // Collections: some partners pay off what they owe, some part of it.
        int second = 0;
        for (qint64 c : m_customers) {
            const qint64 srl = m_partners[size_t(c)].srl;
            const qint64 owed = balance.value(srl);
            // Below 1000 there is no whole thousand to pay; this also passes over customers whose
            // returns left a negative balance.
            if (owed < 1000 || !m_rng.chance(45))
                continue;
            qint64 pay = 0, discount = 0;
            // Owing 23450, the first kind pays 23000, has 450 waived and ends at 0. The second,
            // with a draw of 40, comes to 9380, pays 9000 and still owes 14450. A part that rounds
            // to nothing, such as 30 percent of 1500, is raised to 1000, which the check above
            // keeps within the debt.
            if (m_rng.chance(50)) {
                pay = owed / 1000 * 1000;
                discount = owed - pay; // the odd won are waived
            } else {
                pay = std::max<qint64>(1000, owed * m_rng.range(30, 80) / 100 / 1000 * 1000);
            }
            const QDateTime at = mv.at.addSecs(second++);
            Ledger l;
            l.srl = qint64(m_saleLedger.size()) + 1;
            l.regdate = ymd(at.date());
            l.regtime = hms(at.time());
            l.member = srl;
            l.total = owed;
            l.pay = pay;
            l.discount = discount;
            l.end = owed - pay - discount;
            l.datatype = 2;
            l.saveDate = l.regdate;
            l.saveTime = l.regtime;
            l.staff = 3;
            balance[srl] = l.end;
            Partner& p = partner(srl);
            p.lastPayPrice = pay;
            p.lastPayDate = dashed(at.date());
            m_saleLedger.push_back(l);
        }
    }

    // Suppliers: purchases raise what the centre owes them, payments settle it.
    std::vector<std::pair<QDateTime, const Purchase*>> buys;
    // The debt to a supplier starts 90 minutes after the purchase. writeTrade adds the same 90
    // minutes for its own rows, so change both together.
    for (const Purchase& pu : m_purchases)
        buys.push_back({pu.at.addSecs(90 * 60), &pu});
    std::stable_sort(buys.begin(), buys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const QDateTime payDays[] = {QDateTime(m_today.addDays(-8), QTime(18, 0)),
                                 QDateTime(m_today.addDays(-2), QTime(18, 0))};
    size_t next = 0;
    // Pays the chosen suppliers all that is owed at that moment; a balance of zero or, after a
    // return, below zero is passed over.
    auto payOut = [&](const QDateTime& at) {
        int second = 0;
        for (qint64 s : m_suppliers) {
            const qint64 srl = m_partners[size_t(s)].srl;
            const qint64 owed = balance.value(srl);
            if (owed <= 0 || !m_rng.chance(70))
                continue;
            const QDateTime when = at.addSecs(second++);
            Ledger l;
            l.srl = qint64(m_buyLedger.size()) + 1;
            l.regdate = ymd(when.date());
            l.regtime = hms(when.time());
            l.member = srl;
            l.total = owed;
            l.pay = owed;
            l.end = 0;
            l.datatype = 2;
            l.saveDate = l.regdate;
            l.saveTime = l.regtime;
            l.staff = 2;
            balance[srl] = 0;
            Partner& p = partner(srl);
            p.lastPayPrice = owed;
            p.lastPayDate = dashed(when.date());
            m_buyLedger.push_back(l);
        }
    };
    // Both lists are in time order, so a pay day that falls before a purchase is settled first.
    // Purchases of 8 days ago arrive in the morning and are in that evening's payment; those of 7
    // days ago come after it.
    for (const auto& [at, pu] : buys) {
        while (next < std::size(payDays) && payDays[next] < at)
            payOut(payDays[next++]);
        qint64 amount = 0;
        for (const auto& it : pu->items)
            amount += it.price * it.qty;
        Ledger l;
        l.srl = qint64(m_buyLedger.size()) + 1;
        l.regdate = ymd(pu->at.date());
        l.regtime = hms(pu->at.time());
        l.saleNo = pu->buyNo;
        l.member = pu->member;
        l.total = balance.value(pu->member);
        l.amount = amount;
        l.end = pu->buyType == 1 ? l.total - amount : l.total + amount;
        l.datatype = pu->buyType;
        l.saveDate = ymd(at.date());
        l.saveTime = hms(at.time());
        l.staff = 2;
        balance[pu->member] = l.end;
        m_buyLedger.push_back(l);
    }
    while (next < std::size(payDays))
        payOut(payDays[next++]);

    // Has to come after both ledgers, because totalTab is the closing balance; partners without
    // any movement get 0.
    for (Partner& p : m_partners)
        p.totalTab = balance.value(p.srl);
}

// Values are matched to column names by position alone, so a column added or moved has to change
// in both places.
void Generator::writeTrade(Database& db)
{
    {
        BatchInsert master(db, QStringLiteral("buy_master"), columnNames(kBuyMasterColumns));
        BatchInsert detail(db, QStringLiteral("buy_detail"), columnNames(kBuyDetailColumns));
        for (const Purchase& pu : m_purchases) {
            const QString date = ymd(pu.at.date());
            const QDateTime in = pu.at.addSecs(90 * 60);
            qint64 total = 0, n = 0;
            for (const auto& it : pu.items) {
                const Goods& g = m_goods[size_t(it.goods)];
                total += it.price * it.qty;
                detail.add({date, pu.buyNo, ++n, g.srl, g.name, g.size, g.unit, g.standard, it.price, it.qty,
                            it.price, it.qty, g.boxIn, g.ballIn, it.out});
            }
            // Three lines read as the first goods' name followed by 외 2건. makePurchases leaves no
            // purchase without items, which front() needs.
            const QString first = m_goods[size_t(pu.items.front().goods)].name;
            const QString name =
                pu.items.size() > 1 ? first + QStringLiteral(" 외 %1건").arg(pu.items.size() - 1) : first;
            master.add({date, hms(pu.at.time()), pu.buyNo, name, pu.member, total, qint64(0), pu.buyType,
                        qint64(3), ymd(in.date()), hms(in.time()), qint64(2), staffName(2)});
        }
        master.finish();
        detail.finish();
    }
    {
        BatchInsert doneMaster(db, QStringLiteral("sale_master"), columnNames(kSaleMasterColumns));
        BatchInsert doneDetail(db, QStringLiteral("sale_detail"), columnNames(kSaleDetailColumns));
        BatchInsert openMaster(db, "sale_master_tmp",
                               {"regdate", "regtime", "sale_no", "sale_name", "member_srl", "order_type",
                                "sale_price", "discount_price", "delivery_price", "sale_type",
                                "delivery_state", "delivery_no", "delivery_date", "delivery_time",
                                "discount_check", "factory_type", "order_mansrl", "order_manname"});
        BatchInsert openDetail(db, "sale_detail_tmp",
                               {"regdate",           "regtime",        "sale_no",        "goods_srl",
                                "ea_barcode",        "goods_name",     "standard_size",  "unit",
                                "ball_in_ea",        "box_in_ea",      "order_quantity", "order_price",
                                "delivery_quantity", "delivery_price", "delivery_state", "detail_no",
                                "sale_type",         "delivery_unit",  "delivery_ea",    "standard_price",
                                "officeman_srl",     "man_name"});
        std::map<QString, qint64> lastNumber;
        for (const Order& o : m_orders) {
            const Partner& p = m_partners[size_t(o.member - 1)];
            const QString date = ymd(o.at.date());
            const QString time = hms(o.at.time());
            // m_orders is not in number order, so max keeps the highest number of each day for
            // sale_statement_tmp below.
            lastNumber[date] = std::max(lastNumber[date], o.saleNo);
            qint64 total = 0, delivered = 0, n = 0;
            for (const Line& l : o.lines) {
                const Goods& g = m_goods[size_t(l.goods)];
                total += l.price * l.qty;
                delivered += l.price * l.delivered;
                ++n;
                if (o.delivered)
                    doneDetail.add({date, time, o.saleNo, g.srl, g.ea, g.name, g.size, g.unit, g.ballIn,
                                    g.boxIn, l.qty, l.price,
                                    // a return keeps its amounts in the delivered columns
                                    o.saleType == 1 ? l.qty : l.delivered, l.price, qint64(2), n, qint64(0),
                                    g.deliveryUnit, g.deliveryEa, g.standard, o.deliveryStaff,
                                    staffName(o.deliveryStaff), o.saleType == 1 ? l.price : l.cost,
                                    o.checkState});
                else {
                    // PDA lines carry the order's kind; picked lines name the picker.
                    const qint64 lineStaff = l.state == 2 ? 5 : o.staff;
                    // The delivered price stays 0 until the line is picked, that is, in state 2.
                    openDetail.add({date,
                                    time,
                                    o.saleNo,
                                    g.srl,
                                    g.ea,
                                    g.name,
                                    g.size,
                                    g.unit,
                                    g.ballIn,
                                    g.boxIn,
                                    l.qty,
                                    l.price,
                                    l.delivered,
                                    l.state == 2 ? l.price : qint64(0),
                                    l.state,
                                    n,
                                    o.orderType == 3 ? o.saleType : qint64(0),
                                    g.deliveryUnit,
                                    g.deliveryEa,
                                    g.standard,
                                    lineStaff,
                                    staffName(lineStaff)});
                }
            }
            const QString first = m_goods[size_t(o.lines.front().goods)].name;
            // Orders of type 2 join the count of further lines without a space; the other types
            // put one before it.
            QString name = first;
            if (o.lines.size() > 1)
                name += (o.orderType == 2 ? QStringLiteral("외 %1건") : QStringLiteral(" 외 %1건"))
                            .arg(o.lines.size() - 1);
            if (o.delivered) {
                // The lines of a return have delivered at 0, so the delivered sum would be 0 too;
                // its full total stands in.
                const bool isReturn = o.saleType == 1;
                doneMaster.add({date,
                                time,
                                o.saleNo,
                                name,
                                o.member,
                                o.orderType,
                                total,
                                qint64(0),
                                isReturn ? total : delivered,
                                o.saleType,
                                qint64(3),
                                o.deliveryNo,
                                ymd(o.deliveredAt.date()),
                                hms(o.deliveredAt.time()),
                                isReturn ? QStringLiteral("N") : p.discountCheck,
                                isReturn ? QStringLiteral("N") : p.factory,
                                o.staff,
                                staffName(o.staff),
                                o.deliveryStaff,
                                staffName(o.deliveryStaff)});
            } else {
                openMaster.add({date, time, o.saleNo, name, o.member, o.orderType, total, qint64(0),
                                qint64(0), o.saleType, o.state, o.deliveryNo, QString(), QString(),
                                p.discountCheck, p.factory, o.staff, staffName(o.staff)});
            }
        }
        BatchInsert counter(db, "sale_statement_tmp", {"regdate", "sale_no"});
        for (const auto& [date, number] : lastNumber)
            counter.add({date, number});
        for (BatchInsert* i : {&doneMaster, &doneDetail, &openMaster, &openDetail, &counter})
            i->finish();
    }
    // Both ledgers use the same value list, so a new Ledger field has to go into both calls and
    // both column lists.
    BatchInsert sale(db, QStringLiteral("sale_settlement"), columnNames(kSaleLedgerColumns));
    BatchInsert buy(db, QStringLiteral("buy_settlement"), columnNames(kBuyLedgerColumns));
    for (const Ledger& l : m_saleLedger)
        sale.add({l.srl, l.regdate, l.regtime, l.saleNo, l.member, l.total, l.amount, l.pay, l.discount,
                  l.end, l.datatype, l.saveDate, l.saveTime, QString(), l.staff, staffName(l.staff)});
    for (const Ledger& l : m_buyLedger)
        buy.add({l.srl, l.regdate, l.regtime, l.saleNo, l.member, l.total, l.amount, l.pay, l.discount, l.end,
                 l.datatype, l.saveDate, l.saveTime, QString(), l.staff, staffName(l.staff)});
    sale.finish();
    buy.finish();
}

} // namespace velmora::demo

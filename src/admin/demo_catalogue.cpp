/*
 * Makes the demo's categories, makers and goods and writes them to their tables. catalogue() is
 * the fixed source; makeCategories() numbers its entries into m_items, makeGoods() deals goods out
 * over those in turn, and writeCatalogue() inserts the result. Names, makers and barcodes follow
 * from a goods item's position alone, while prices, stock and flags come from the shared m_rng, so
 * adding or moving a draw changes the values that come after it.
 */
#include "admin/batch_insert.h"
#include "admin/demo_data_parts.h"

namespace velmora::demo {

namespace {

// SubcategoryDef::makers refers to these by position, and maker_srl is the position plus 2, so
// index 19 is stored as 21. Add new names at the end: one put in the middle would shift the makers
// of existing goods.
const char* const kMakers[] = {"농심",       "오뚜기",   "롯데",     "CJ",       "오리온",
                               "해태",       "빙그레",   "동원",     "삼양",     "팔도",
                               "매일유업",   "남양유업", "대상",     "풀무원",   "유한킴벌리",
                               "LG생활건강", "애경",     "동서식품", "코카콜라", "광동제약"};
constexpr int kMakerCount = int(std::size(kMakers));

QString withCheckDigit(const QString& digits)
{
    return digits + QString::number(gtinCheckDigit(digits));
}

} // namespace

// Built once and kept for the life of the program, which the pointers in m_items rely on: they
// point straight into this list.
const std::vector<CategoryDef>& catalogue()
{
    static const std::vector<CategoryDef> c = {
        {"음료",
         {{"탄산음료",
           {"콜라", "사이다", "오렌지 탄산", "레몬 탄산수", "자몽 에이드"},
           {{"250ml", "캔", 900}, {"355ml", "캔", 1200}, {"500ml", "병", 1600}, {"1.5L", "병", 2800}},
           {2, 18, 19}},
          {"커피음료",
           {"캔커피 라떼", "아메리카노", "카페모카", "바닐라라떼", "헤이즐넛"},
           {{"175ml", "캔", 800}, {"240ml", "캔", 1300}, {"275ml", "병", 1800}},
           {2, 17, 10}},
          {"생수/차",
           {"생수", "보리차", "옥수수수염차", "녹차"},
           {{"500ml", "병", 600}, {"2L", "병", 1200}},
           {0, 19, 2}},
          {"주스",
           {"오렌지주스", "사과주스", "포도주스", "토마토주스", "망고주스"},
           {{"180ml", "팩", 900}, {"1L", "팩", 3200}},
           {2, 10, 11}}}},
        {"과자",
         {{"스낵",
           {"새우맛 스낵", "감자칩", "양파링", "콘칩", "고구마칩", "꿀꽈배기"},
           {{"60g", "봉", 1200}, {"90g", "봉", 1700}, {"150g", "봉", 2800}},
           {0, 4, 5, 2}},
          {"비스킷",
           {"버터쿠키", "초코칩쿠키", "크래커", "웨하스", "참깨스틱"},
           {{"70g", "갑", 1400}, {"200g", "갑", 3500}},
           {4, 5, 2}},
          {"초콜릿/파이",
           {"밀크초콜릿", "다크초콜릿", "초코파이", "카스타드", "아몬드볼"},
           {{"35g", "개", 1000}, {"12입", "갑", 5400}},
           {4, 2, 5}},
          {"사탕/껌",
           {"자일리톨껌", "박하사탕", "과일캔디", "구미젤리", "목캔디"},
           {{"30g", "봉", 800}, {"100g", "봉", 2000}},
           {2, 5, 4}}}},
        {"라면",
         {{"봉지라면",
           {"매운라면", "짜장라면", "해물짬뽕", "사골곰탕면", "비빔면", "튀김우동", "김치라면"},
           {{"120g", "봉", 1000}, {"5입", "묶음", 4500}},
           {0, 1, 8, 9}},
          {"컵라면",
           {"매운 컵라면", "큰컵 짜장", "컵우동", "육개장 사발면", "새우탕 큰사발"},
           {{"65g", "컵", 1100}, {"110g", "컵", 1500}},
           {0, 1, 8, 9}}}},
        {"식품",
         {{"통조림",
           {"살코기 참치", "고추 참치", "런천미트", "스위트콘", "꽁치 통조림", "골뱅이"},
           {{"100g", "캔", 2300}, {"250g", "캔", 4200}},
           {7, 3, 1}},
          {"장류/조미료",
           {"진간장", "고추장", "된장", "쌈장", "식용유", "백설탕", "천일염", "참기름"},
           {{"500g", "병", 4200}, {"1kg", "통", 7800}, {"1.8L", "병", 9800}},
           {12, 3, 1}},
          {"즉석식품",
           {"즉석밥", "3분카레", "3분짜장", "즉석 미역국", "사골곰탕"},
           {{"210g", "개", 1400}, {"3입", "묶음", 3900}},
           {3, 1, 12, 13}}}},
        {"유제품",
         {{"우유",
           {"흰우유", "저지방우유", "딸기우유", "초코우유", "바나나우유"},
           {{"200ml", "팩", 800}, {"900ml", "팩", 2900}},
           {10, 11, 6}},
          {"요구르트",
           {"플레인 요거트", "딸기 요거트", "발효유", "떠먹는 요구르트"},
           {{"85g", "개", 600}, {"4입", "묶음", 2300}},
           {10, 11, 6, 13}}}},
        {"생활용품",
         {{"세제",
           {"세탁세제", "섬유유연제", "주방세제", "산소표백제"},
           {{"1L", "통", 5300}, {"2.5L", "통", 10800}},
           {15, 16}},
          {"화장지",
           {"두루마리 화장지", "미용티슈", "키친타월", "물티슈"},
           {{"30롤", "묶음", 16500}, {"3입", "묶음", 5000}, {"100매", "개", 1800}},
           {14, 15}},
          {"위생용품",
           {"칫솔", "치약", "샴푸", "세수비누", "면봉"},
           {{"1입", "개", 2300}, {"3입", "묶음", 6000}},
           {15, 16, 14}},
          {"주방용품",
           {"위생장갑", "지퍼백", "주방랩", "알루미늄호일", "종이컵"},
           {{"100매", "갑", 2300}, {"30m", "롤", 3800}},
           {15, 16, 14}}}},
        {"냉동식품",
         {{"아이스크림",
           {"바닐라콘", "초코바", "팥빙수바", "딸기 아이스크림", "쿠키앤크림"},
           {{"1개", "개", 800}, {"6입", "묶음", 4000}},
           {6, 2, 5}},
          {"만두/냉동",
           {"고기만두", "김치만두", "물만두", "새우만두", "치킨너겟"},
           {{"400g", "봉", 5300}, {"1kg", "봉", 10500}},
           {3, 13, 7}}}},
    };
    return c;
}

// Subcategory numbers run on across the categories: the first has four, so the second begins at
// menu 2, item 5. writeCatalogue() counts the categories again in the same order, and both must
// agree for the menu numbers to match.
void Generator::makeCategories()
{
    qint64 item = 0, menu = 0;
    for (const CategoryDef& c : catalogue()) {
        ++menu;
        for (const SubcategoryDef& s : c.items)
            m_items.push_back({++item, menu, &s});
    }
}

// Needs m_items filled, since it divides by its size. Goods go to the subcategories in turn, so
// even a small set touches many of them.
void Generator::makeGoods()
{
    // Pieces in a box and in a ball. Where there is a ball it divides the box evenly; 0 means the
    // goods have no ball pack and get no ball barcode.
    static const std::array<std::pair<qint64, qint64>, 8> packs{
        {{24, 6}, {20, 0}, {30, 10}, {12, 0}, {40, 10}, {48, 12}, {10, 0}, {36, 6}}};
    const qint64 n = m_size.goods;
    m_goods.reserve(size_t(n));
    for (qint64 i = 0; i < n; ++i) {
        const Subcategory& sc = m_items[size_t(i) % m_items.size()];
        const SubcategoryDef& d = *sc.def;
        // How often this subcategory has had its turn. The base name changes fastest, then the
        // size, then the maker. With 5 bases, 4 sizes and 3 makers, k = 7 takes base 2, size 1 and
        // the first maker, and k = 60 has used up all combinations.
        const qint64 k = i / qint64(m_items.size());
        const qint64 nb = qint64(d.bases.size()), ns = qint64(d.sizes.size()), nm = qint64(d.makers.size());
        const SizeDef& sz = d.sizes[size_t((k / nb) % ns)];
        Goods g;
        g.srl = i + 1;
        g.menu = sc.menu;
        g.item = sc.srl;
        g.maker = 2 + d.makers[size_t((k / (nb * ns)) % nm)];
        g.name = u8(d.bases[size_t(k % nb)]) + u' ' + u8(sz.size);
        // The second pass through the combinations adds " 2" to the name, the third " 3". The
        // maker is not part of the name, so goods of different makers can still share one.
        if (const qint64 round = k / (nb * ns * nm); round > 0)
            g.name += QStringLiteral(" %1").arg(round + 1);
        g.size = u8(sz.size);
        g.unit = u8(sz.unit);
        const auto [box, ball] = packs[size_t(m_rng.range(0, qint64(packs.size()) - 1))];
        g.boxIn = box;
        g.ballIn = ball;
        // 880 is Korea's prefix; the rest is the maker's and the item's number.
        const qint64 payload = g.srl < 100000 ? (1000 + g.maker * 37) * 100000 + g.srl : g.srl;
        // Nine digits after the prefix make a 12-digit body. Item 1 of maker 4 gives (1000 + 148)
        // * 100000 + 1 = 114800001, and with its check digit the code 8801148000011. From item
        // 100000 on the number would spill into the maker's digits, so it is used alone, padded
        // with zeros.
        const QString body = QStringLiteral("880%1").arg(payload, 9, 10, QChar(u'0'));
        g.ea = withCheckDigit(body);
        // Packs put 1 or 2 before the same body and need their own check digit: the item above
        // gets 18801148000018 for the box and 28801148000015 for the ball.
        g.box = withCheckDigit(u'1' + body);
        if (ball > 0)
            g.ball = withCheckDigit(u'2' + body);
        // Between 85% and 125% of the typical price. At 900 won the lowest draw gives 765, hence a
        // consumer price of 800 and a purchase price of 520, which is taken from the unrounded
        // 765.
        const double retail = sz.price * (0.85 + 0.4 * double(m_rng.range(0, 100)) / 100.0);
        g.consumer = std::max<qint64>(100, qint64(retail / 100.0 + 0.5) * 100);
        g.purchase = round10(retail * 0.68);
        g.standard = g.purchase;
        // From 30% above the purchase price down to 12% at the tenth level: a purchase price of
        // 520 gives 680 and 580.
        for (int lv = 0; lv < 10; ++lv)
            g.level[size_t(lv)] = round10(double(g.purchase) * (1.30 - 0.02 * lv));
        g.online = {g.consumer, round10(double(g.consumer) * 0.95), round10(double(g.consumer) * 0.9)};
        // Whole boxes plus loose pieces short of another box; with 24 to a box the most is 20 * 24
        // + 23 = 503.
        g.stock = m_rng.chance(8) ? 0 : box * m_rng.range(0, 20) + m_rng.range(0, box - 1);
        g.regdate = ymd(m_today.addDays(-m_rng.range(20, 700)));
        // The flag reads opposite to its name: "Y" goods are the ones that go into m_onSale below.
        g.saleStop = m_rng.chance(4) ? QStringLiteral("N") : QStringLiteral("Y");
        g.vat = m_rng.chance(8) ? QStringLiteral("N") : QStringLiteral("Y");
        if (ball > 0 && m_rng.chance(30))
            g.deliveryUnit = QStringLiteral("ball");
        else
            g.deliveryUnit = m_rng.chance(55) ? QStringLiteral("box") : QStringLiteral("ea");
        g.deliveryEa = 1;
        // Eight goods in a row share a column and the columns repeat after 480 goods. The row runs
        // from 1 to 4 independently, so two goods share each place within a column.
        g.rackCol = QString::number(1 + (i / 8) % 60);
        g.rackRow = QString::number(1 + i % 4);
        g.typeNew = m_rng.chance(6) ? 1 : 0;
        g.typeEvent = m_rng.chance(8) ? 1 : 0;
        // Holds the position in m_goods, which is one less than the goods number.
        if (g.saleStop == u"Y")
            m_onSale.push_back(i);
        m_goods.push_back(std::move(g));
    }
}

// Runs after the whole of build(): the supplier and the last purchase written here are not set by
// makeGoods().
void Generator::writeCatalogue(Database& db)
{
    BatchInsert menu(db, "menu", {"menu_srl", "title", "orderlist"});
    qint64 n = 0;
    for (const CategoryDef& c : catalogue()) {
        ++n;
        menu.add({n, u8(c.title), n});
    }
    BatchInsert item(db, "menu_item", {"menu_item_srl", "menu_srl", "name", "orderlist"});
    qint64 order = 0, lastMenu = 0;
    for (const Subcategory& sc : m_items) {
        // Numbering restarts at 1 with each new category. This relies on m_items being grouped by
        // menu, as makeCategories() leaves it.
        order = sc.menu == lastMenu ? order + 1 : 1;
        lastMenu = sc.menu;
        item.add({sc.srl, sc.menu, u8(sc.def->name), order});
    }
    BatchInsert maker(db, "maker", {"maker_srl", "name"});
    // Starts at 2 because maker 1 is the default row that loadDemoData() keeps or creates.
    for (int i = 0; i < kMakerCount; ++i)
        maker.add({qint64(i + 2), u8(kMakers[i])});
    for (BatchInsert* i : {&menu, &item, &maker})
        i->finish();
    // The values below line up with these columns.
    // clang-format off
    BatchInsert goods(db, "goods", {
        "goods_srl",      "menu_srl",       "menu_item_srl",  "goods_name",    "maker_srl",
        "member_srl",     "standard_size",  "unit",           "ea_barcode",    "ball_barcode",
        "ball_in_ea",     "box_barcode",    "box_in_ea",      "system_stock",  "regdate",
        "standard_price", "consumer_price", "purchase_price", "sale_stop",     "vat_type",
        "delivery_unit",  "delivery_ea",    "rack_col",       "rack_row",      "type_new",
        "type_event",     "last_purchase_price", "last_purchase_date"});
    // clang-format on
    BatchInsert price(db, "goods_price",
                      {"goods_srl", "company_price1", "company_price2", "company_price3", "company_price4",
                       "company_price5", "company_price6", "company_price7", "company_price8",
                       "company_price9", "company_price10", "consumer_price8", "consumer_price9",
                       "consumer_price10"});
    for (const Goods& g : m_goods) {
        // clang-format off
        goods.add({
            g.srl,          g.menu,         g.item,         g.name,         g.maker,
            g.supplier,     g.size,         g.unit,         g.ea,           g.ball,
            g.ballIn,       g.box,          g.boxIn,        g.stock,        g.regdate,
            g.standard,     g.consumer,     g.purchase,     g.saleStop,     g.vat,
            g.deliveryUnit, g.deliveryEa,   g.rackCol,      g.rackRow,      g.typeNew,
            g.typeEvent,    g.lastPurchasePrice, g.lastPurchaseDate});
        // clang-format on
        const auto& lv = g.level;
        // The ten level prices fill company_price1 to 10; the three online prices go to
        // consumer_price8 to 10, in that order.
        price.add({g.srl, lv[0], lv[1], lv[2], lv[3], lv[4], lv[5], lv[6], lv[7], lv[8], lv[9], g.online[0],
                   g.online[1], g.online[2]});
    }
    goods.finish();
    price.finish();
}

} // namespace velmora::demo

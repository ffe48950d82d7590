/*
 * Builds the chooser's catalogue from a constant table of UTF-8 rows, converting item texts and
 * captions to program text. ChannelCatalogue keeps the list in a function-local static, so it is
 * built on the first call, and ChannelAt and DefaultChannelCaption read that same list afterwards.
 * Each row's index equals its position in the table, which ChannelAt relies on when it indexes the
 * list directly.
 */
#include "service/ChannelCatalogue.h"

#include "platform/CodePage.h"

namespace lumora {

namespace {

// index repeats the row's position in kRows; headings carry empty caption and channelId.
struct Row {
    int index;
    const char* itemText;  // UTF-8 here; program text in ChannelEntry
    const char* caption;
    const char* channelId;
};

// Row 6 is the one whose caption differs from its item text.
constexpr Row kRows[] = {
    {0, "-推荐频道-", "", ""},
    {1, "热歌", "热歌", "public_tuijian_rege"},
    {2, "KTV金曲", "KTV金曲", "public_tuijian_ktv"},
    {3, "成名曲", "成名曲", "public_tuijian_chengmingqu"},
    {4, "网络歌曲", "网络歌曲", "public_tuijian_wangluo"},
    {5, "随便听听", "随便听听", "public_tuijian_suibiantingting"},
    {6, "billboard", "Billboard", "public_tuijian_billboard"},
    {7, "开车", "开车", "public_tuijian_kaiche"},
    {8, "影视", "影视", "public_tuijian_yingshi"},
    {9, "温暖冬日", "温暖冬日", "public_tuijian_winter"},
    {10, "漫步春天", "漫步春天", "public_tuijian_spring"},
    {11, "秋日私语", "秋日私语", "public_tuijian_autumn"},
    {12, "-时光频道-", "", ""},
    {13, "经典老歌", "经典老歌", "public_shiguang_jingdianlaoge"},
    {14, "80后", "80后", "public_shiguang_80hou"},
    {15, "90后", "90后", "public_shiguang_90hou"},
    {16, "火爆新歌", "火爆新歌", "public_shiguang_xinge"},
    {17, "夜店", "夜店", "public_shiguang_yedian"},
    {18, "70后", "70后", "public_shiguang_70hou"},
    {19, "儿歌", "儿歌", "public_shiguang_erge"},
    {20, "旅行", "旅行", "public_shiguang_lvxing"},
    {21, "-风格频道-", "", ""},
    {22, "流行", "流行", "public_fengge_liuxing"},
    {23, "DJ舞曲", "DJ舞曲", "public_fengge_dj"},
    {24, "轻音乐", "轻音乐", "public_fengge_qingyinyue"},
    {25, "小清新", "小清新", "public_fengge_xiaoqingxin"},
    {26, "摇滚", "摇滚", "public_fengge_yaogun"},
    {27, "电影", "电影", "public_fengge_dianyingyuansheng"},
    {28, "中国风", "中国风", "public_fengge_zhongguofeng"},
    {29, "民谣", "民谣", "public_fengge_minyao"},
    {30, "-心情频道-", "", ""},
    {31, "欢快旋律", "欢快旋律", "public_xinqing_huankuai"},
    {32, "舒缓节奏", "舒缓节奏", "public_xinqing_shuhuan"},
    {33, "伤感", "伤感", "public_xinqing_shanggan"},
    {34, "轻松假日", "轻松假日", "public_xinqing_qingsongjiari"},
    {35, "慵懒午后", "慵懒午后", "public_xinqing_yonglanwuhou"},
    {36, "甜蜜感受", "甜蜜感受", "public_xinqing_tianmi"},
    {37, "寂寞", "寂寞", "public_xinqing_jimo"},
    {38, "单身情歌", "单身情歌", "public_xinqing_qingge"},
    {39, "-语种频道-", "", ""},
    {40, "华语", "华语", "public_yuzhong_huayu"},
    {41, "欧美", "欧美", "public_yuzhong_oumei"},
    {42, "日语", "日语", "public_yuzhong_riyu"},
    {43, "韩语", "韩语", "public_yuzhong_hanyu"},
    {44, "粤语", "粤语", "public_yuzhong_yueyu"},
};

}  // namespace

const QList<ChannelEntry>& ChannelCatalogue() {
    // The lambda runs once, on the first call, and later calls return the same list.
    static const QList<ChannelEntry> entries = [] {
        QList<ChannelEntry> list;
        for (const Row& row : kRows) {
            // Channel ids are plain ASCII, so they are built directly as Text; the empty ids of
            // headings are what IsHeading tests.
            list.append({row.index, Utf8ToText(row.itemText), Utf8ToText(row.caption),
                         Text(row.channelId)});
        }
        return list;
    }();
    return entries;
}

const ChannelEntry* ChannelAt(int index) {
    const QList<ChannelEntry>& entries = ChannelCatalogue();
    // Indexing is by position: index 12 gives the second heading, and -1 or 45 gives nullptr.
    if (index < 0 || index >= entries.size()) return nullptr;
    return &entries[index];
}

Text DefaultChannelCaption() {
    // Row 1 is the first channel after the opening heading, and its id equals kDefaultChannelId.
    return ChannelCatalogue().at(1).caption;
}

}  // namespace lumora

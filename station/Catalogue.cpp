/*
 * Holds the fixed channel table as a constexpr array and answers id lookups by scanning it from
 * the start. Channels hands out the array itself as a span in table order, and FindChannel returns
 * a pointer into the same array, so the result stays valid for the whole run.
 */
#include "station/Catalogue.h"

#include <array>

namespace lumora::station {

namespace {

// Table order is what Channels() yields, and so also the order a "*" in the manifest expands to in
// Library::Load. The size is written out as 40: more entries than that fail to compile.
constexpr std::array<Channel, 40> kChannels{{
    {"public_tuijian_rege", "热歌"},
    {"public_tuijian_ktv", "KTV金曲"},
    {"public_tuijian_chengmingqu", "成名曲"},
    {"public_tuijian_wangluo", "网络歌曲"},
    {"public_tuijian_suibiantingting", "随便听听"},
    {"public_tuijian_billboard", "Billboard"},
    {"public_tuijian_kaiche", "开车"},
    {"public_tuijian_yingshi", "影视"},
    {"public_tuijian_winter", "温暖冬日"},
    {"public_tuijian_spring", "漫步春天"},
    {"public_tuijian_autumn", "秋日私语"},
    {"public_shiguang_jingdianlaoge", "经典老歌"},
    {"public_shiguang_80hou", "80后"},
    {"public_shiguang_90hou", "90后"},
    {"public_shiguang_xinge", "火爆新歌"},
    {"public_shiguang_yedian", "夜店"},
    {"public_shiguang_70hou", "70后"},
    {"public_shiguang_erge", "儿歌"},
    {"public_shiguang_lvxing", "旅行"},
    {"public_fengge_liuxing", "流行"},
    {"public_fengge_dj", "DJ舞曲"},
    {"public_fengge_qingyinyue", "轻音乐"},
    {"public_fengge_xiaoqingxin", "小清新"},
    {"public_fengge_yaogun", "摇滚"},
    {"public_fengge_dianyingyuansheng", "电影"},
    {"public_fengge_zhongguofeng", "中国风"},
    {"public_fengge_minyao", "民谣"},
    {"public_xinqing_huankuai", "欢快旋律"},
    {"public_xinqing_shuhuan", "舒缓节奏"},
    {"public_xinqing_shanggan", "伤感"},
    {"public_xinqing_qingsongjiari", "轻松假日"},
    {"public_xinqing_yonglanwuhou", "慵懒午后"},
    {"public_xinqing_tianmi", "甜蜜感受"},
    {"public_xinqing_jimo", "寂寞"},
    {"public_xinqing_qingge", "单身情歌"},
    {"public_yuzhong_huayu", "华语"},
    {"public_yuzhong_oumei", "欧美"},
    {"public_yuzhong_riyu", "日语"},
    {"public_yuzhong_hanyu", "韩语"},
    {"public_yuzhong_yueyu", "粤语"},
}};

}  // namespace

std::span<const Channel> Channels() {
    return kChannels;
}

const Channel* FindChannel(const QString& id) {
    for (const Channel& channel : kChannels) {
        // An exact, case-sensitive comparison of the whole id; the first matching entry is
        // returned.
        if (id == QLatin1String(channel.id)) return &channel;
    }
    return nullptr;
}

}  // namespace lumora::station

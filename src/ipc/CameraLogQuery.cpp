#include "CameraLogQuery.h"

namespace {

constexpr char kSelectHead[] = "select time,main_type,sub_type,sub_param,user,ip,detail from log";
constexpr char kCountHead[] = "select count(*) from log";
constexpr char kOrderLimit[] = " order by time desc limit ?, ?";

// The where-clause of a filter and the values it binds, shared by the row and count statements.
CameraLogStatement filterOf(const CameraLogQuery& query)
{
    CameraLogStatement where;
    const bool timeRange = query.startTime < query.endTime;
    if (query.mainType < 1) {
        if (timeRange) {
            where.sql = " where time>=? and time<?";
            where.values = {query.startTime, query.endTime};
        }
        return where;
    }
    // Codes up to 10 stand for all sub types of the main type.
    const bool bySubType = query.subType > kCameraLogAllSubTypes;
    where.sql = bySubType ? " where main_type=? and sub_type=?" : " where main_type=?";
    where.values = {query.mainType};
    if (bySubType)
        where.values.append(query.subType);
    if (timeRange) {
        where.sql += " and time>=? and time<?";
        where.values << query.startTime << query.endTime;
    }
    return where;
}

} // namespace

bool CameraLogRow::operator==(const CameraLogRow& other) const
{
    return time == other.time && mainType == other.mainType && subType == other.subType &&
           param == other.param && user == other.user && ip == other.ip && detail == other.detail;
}

CameraLogStatement CameraLogStatements::select(const CameraLogQuery& query)
{
    CameraLogStatement statement = filterOf(query);
    statement.sql = kSelectHead + statement.sql + kOrderLimit;
    statement.values << query.offset << query.count;
    return statement;
}

CameraLogStatement CameraLogStatements::count(const CameraLogQuery& query)
{
    CameraLogStatement statement = filterOf(query);
    statement.sql.prepend(kCountHead);
    return statement;
}

QString CameraLogStatements::bounded(const QByteArray& utf8, int maxBytes)
{
    // Bytes that are no UTF-8 turn into replacement characters, which take more bytes than they did:
    // cut the raw bytes, then cut their valid re-encoding again.
    const auto cut = [maxBytes](const QByteArray& bytes) {
        int end = qMin(bytes.size(), maxBytes);
        if (end < bytes.size()) {
            while (end > 0 && (quint8(bytes.at(end)) & 0xC0) == 0x80)
                --end;
        }
        return QString::fromUtf8(bytes.constData(), end);
    };
    return cut(cut(utf8).toUtf8());
}

#pragma once
// The automation dispatch interface as the request component uses it for "onreadystatechange":
// the seven routines of a dispatch object in their standard order, and the values they trade.
// Result codes keep their automation values.

#include <QByteArrayList>
#include <QUuid>
#include <QVariant>

#include "text/Text.h"

namespace lumora {

inline constexpr quint32 kDispatchOk = 0;                           // S_OK
inline constexpr quint32 kDispatchNotImplemented = 0x80004001u;     // E_NOTIMPL
inline constexpr quint32 kDispatchNoInterface = 0x80004002u;        // E_NOINTERFACE
inline constexpr quint32 kDispatchNullResultPointer = 0x80004003u;  // E_POINTER

// IID_IDispatch {00020400-0000-0000-C000-000000000046} and IID_IUnknown.
inline constexpr QUuid kDispatchInterfaceId(0x00020400, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46);
inline constexpr QUuid kUnknownInterfaceId(0x00000000, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46);

inline constexpr qint32 kDispatchIdValue = 0;  // DISPID_VALUE: the object's default member
inline constexpr quint16 kDispatchMethod = 1;  // DISPATCH_METHOD

// Invoke's arguments, in call order.
struct DispatchParams {
    QVariantList arguments;
};

// What a failed Invoke may report.
struct DispatchException {
    quint32 code = 0;
    Text source;
    Text description;
};

// An object the component can call back. Lifetime is the shared pointer's; AddRef and Release
// only count.
class DispatchObject {
public:
    virtual ~DispatchObject() = default;
    // result: the object as the interface `iid`, or null with kDispatchNoInterface.
    virtual quint32 QueryInterface(const QUuid& iid, DispatchObject** result) = 0;
    virtual qint32 AddRef() = 0;   // the new count
    virtual qint32 Release() = 0;  // the new count
    virtual quint32 GetTypeInfoCount(quint32* count) = 0;
    virtual quint32 GetTypeInfo(quint32 index, quint32 locale, void** typeInfo) = 0;
    virtual quint32 GetIDsOfNames(const QUuid& iid, const QByteArrayList& names, quint32 locale,
                                  qint32* dispIds) = 0;
    virtual quint32 Invoke(qint32 dispId, const QUuid& iid, quint32 locale, quint16 flags,
                           DispatchParams* params, QVariant* result, DispatchException* exception,
                           quint32* argError) = 0;
};

}  // namespace lumora

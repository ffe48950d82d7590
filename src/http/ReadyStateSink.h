#pragma once
// The ready-state notification sink of the HTTP request object: a dispatch object that the
// request component calls on every readyState change and that hands each call on to the one
// process-wide handler routine of the last SetReadyStateHandler.

#include <atomic>

#include "http/Dispatch.h"

namespace lumora {

// Invoke's arguments in order, as the handler receives them.
struct ReadyStateCall {
    DispatchObject* sink;
    qint32 dispId;
    const QUuid* iid;
    quint32 locale;
    quint16 flags;
    DispatchParams* params;  // from the request component: one argument, the new readyState
    QVariant* result;
    DispatchException* exception;
    quint32* argError;
};

// The handler's result, if any, is ignored. It runs on the thread that changed the state: the
// window thread, or the transfer thread of an asynchronous request.
using ReadyStateHandler = void (*)(const ReadyStateCall* call);

// Process-wide, shared by every request object: the handler given to the last
// SetReadyStateHandler (null: none), and the one reference count of all sinks (0 at start).
extern std::atomic<ReadyStateHandler> readyStateHandler;
extern std::atomic<qint32> sinkRefCount;

class ReadyStateSink final : public DispatchObject {
public:
    // Only the dispatch interface is offered (not IUnknown); a success counts a reference.
    quint32 QueryInterface(const QUuid& iid, DispatchObject** result) override;
    qint32 AddRef() override;
    qint32 Release() override;                          // frees nothing
    quint32 GetTypeInfoCount(quint32* count) override;  // 1
    quint32 GetTypeInfo(quint32 index, quint32 locale, void** typeInfo) override;
    quint32 GetIDsOfNames(const QUuid& iid, const QByteArrayList& names, quint32 locale,
                          qint32* dispIds) override;
    // Calls the handler with its arguments, whatever dispId and flags; returns kDispatchOk.
    quint32 Invoke(qint32 dispId, const QUuid& iid, quint32 locale, quint16 flags,
                   DispatchParams* params, QVariant* result, DispatchException* exception,
                   quint32* argError) override;
};

}  // namespace lumora

/*
 * Makes the sink a stateless forwarder. Every sink instance shares one atomic reference count and
 * one atomic handler pointer, so QueryInterface, AddRef and Release only move the shared count.
 * Invoke packs its arguments into a ReadyStateCall for the handler.
 */
#include "http/ReadyStateSink.h"

namespace lumora {

// Atomic because Invoke may come from the transfer thread of an asynchronous request.
std::atomic<ReadyStateHandler> readyStateHandler{nullptr};
// One count covers all sinks, and reaching 0 frees nothing.
std::atomic<qint32> sinkRefCount{0};

quint32 ReadyStateSink::QueryInterface(const QUuid& iid, DispatchObject** result) {
    if (result == nullptr) return kDispatchNullResultPointer;
    *result = nullptr;
    // Any other interface id is refused, and the result is left null.
    if (iid != kDispatchInterfaceId) return kDispatchNoInterface;
    *result = this;
    ++sinkRefCount;
    return kDispatchOk;
}

qint32 ReadyStateSink::AddRef() {
    return ++sinkRefCount;
}

qint32 ReadyStateSink::Release() {
    return --sinkRefCount;
}

quint32 ReadyStateSink::GetTypeInfoCount(quint32* count) {
    if (count == nullptr) return kDispatchNullResultPointer;
    *count = 1;
    return kDispatchOk;
}

quint32 ReadyStateSink::GetTypeInfo(quint32, quint32, void**) {
    return kDispatchNotImplemented;
}

quint32 ReadyStateSink::GetIDsOfNames(const QUuid&, const QByteArrayList&, quint32, qint32*) {
    return kDispatchNotImplemented;
}

quint32 ReadyStateSink::Invoke(qint32 dispId, const QUuid& iid, quint32 locale, quint16 flags,
                               DispatchParams* params, QVariant* result,
                               DispatchException* exception, quint32* argError) {
    // The call record lives in this stack frame, so its pointers are valid only while the handler
    // runs.
    const ReadyStateCall call{this,   dispId, &iid,      locale,  flags,
                              params, result, exception, argError};
    // No handler yet (or a null one given): nothing to call.
    if (const ReadyStateHandler handler = readyStateHandler.load()) handler(&call);
    // Success is reported even when no handler ran.
    return kDispatchOk;
}

}  // namespace lumora

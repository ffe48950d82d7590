// Ready-state notifications: the sink's seven dispatch routines, and the process-wide handler
// that SetReadyStateHandler installs, counted over real requests to a loopback server.
#include <QTest>

#include <mutex>

#include "http/HttpRequest.h"
#include "support/LocalServer.h"

using lumora::DispatchObject;
using lumora::HttpRequest;
using lumora::ReadyStateCall;
using lumora::ReadyStateSink;

namespace {

// One handler call as it came; the block itself lives only while Invoke runs.
struct SeenCall {
    // The block is copied by value, and iid is copied apart because the block only points at it;
    // the other pointers are kept only to compare addresses.
    ReadyStateCall block;
    QUuid iid;
};

// What the handlers saw; they may run on a transfer thread.
struct Seen {
    std::mutex mutex;
    QList<int> states;
    QList<SeenCall> calls;
    int secondHandlerCalls = 0;
};
// A single global, because the handlers are plain function pointers with no context argument.
Seen seen;

void RecordState(const ReadyStateCall* call) {
    std::lock_guard lock(seen.mutex);
    seen.calls.append({*call, *call->iid});
    // The ready state is read from the first argument, and -1 stands for a call with no params or
    // no arguments.
    seen.states.append(call->params != nullptr && !call->params->arguments.isEmpty()
                           ? call->params->arguments.first().toInt()
                           : -1);
}

void CountCall(const ReadyStateCall*) {
    std::lock_guard lock(seen.mutex);
    ++seen.secondHandlerCalls;
}

void Forget() {
    std::lock_guard lock(seen.mutex);
    seen.states.clear();
    seen.calls.clear();
    seen.secondHandlerCalls = 0;
}

}  // namespace

class TestReadyState : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Clearing before each test keeps the counts of one test out of the next.
    void init() { Forget(); }
    void sinkRoutines();
    void handlerSeesEveryState_data();
    void handlerSeesEveryState();
    void handlerIsProcessWide();

private:
    lumora::test::LocalServer server_;
};

void TestReadyState::initTestCase() {
    server_.server().Get("/body", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("some body", "text/plain");
    });
    server_.server().Get("/empty",
                         [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    QVERIFY(server_.Start());
}

void TestReadyState::sinkRoutines() {
    ReadyStateSink sink;
    // sinkRefCount is shared by the whole process, so every check is made relative to this
    // starting value.
    const qint32 start = lumora::sinkRefCount;

    DispatchObject* result = &sink;
    // For an unknown interface the out pointer is set to null and no reference is taken.
    QCOMPARE(sink.QueryInterface(lumora::kUnknownInterfaceId, &result),
             lumora::kDispatchNoInterface);
    QCOMPARE(result, nullptr);
    QCOMPARE(lumora::sinkRefCount.load(), start);
    // A successful query adds a reference, so start + 1 is expected.
    QCOMPARE(sink.QueryInterface(lumora::kDispatchInterfaceId, &result), lumora::kDispatchOk);
    QCOMPARE(result, &sink);
    QCOMPARE(lumora::sinkRefCount.load(), start + 1);
    QCOMPARE(sink.QueryInterface(lumora::kDispatchInterfaceId, nullptr),
             lumora::kDispatchNullResultPointer);

    // AddRef and Release return the new count: 1 + 1 = 2, then two Releases bring it back to
    // start.
    QCOMPARE(sink.AddRef(), start + 2);
    QCOMPARE(sink.Release(), start + 1);
    QCOMPARE(sink.Release(), start);

    quint32 count = 0;
    // The sink reports one type info, yet GetTypeInfo and GetIDsOfNames both answer
    // not-implemented.
    QCOMPARE(sink.GetTypeInfoCount(&count), lumora::kDispatchOk);
    QCOMPARE(count, 1u);
    void* typeInfo = nullptr;
    QCOMPARE(sink.GetTypeInfo(0, 0, &typeInfo), lumora::kDispatchNotImplemented);
    qint32 id = 0;
    QCOMPARE(sink.GetIDsOfNames(QUuid(), {"x"}, 0, &id), lumora::kDispatchNotImplemented);

    // Invoke hands its arguments on in order, whatever the dispatch id and flags.
    lumora::readyStateHandler = RecordState;
    // One argument, 3, which RecordState would record as the state.
    lumora::DispatchParams params{{3}};
    QVariant invokeResult;
    const QUuid iid = QUuid::createUuid();
    QCOMPARE(sink.Invoke(42, iid, 7, 0x8, &params, &invokeResult, nullptr, nullptr),
             lumora::kDispatchOk);
    // No lock is taken here, since Invoke ran the handler on this thread before returning.
    QCOMPARE(seen.calls.size(), 1);
    const SeenCall& call = seen.calls.first();
    QCOMPARE(call.block.sink, &sink);
    QCOMPARE(call.block.dispId, 42);
    QCOMPARE(call.iid, iid);
    QCOMPARE(call.block.locale, 7u);
    QCOMPARE(call.block.flags, quint16(0x8));
    QCOMPARE(call.block.params, &params);
    QCOMPARE(call.block.result, &invokeResult);

    // Without a handler Invoke still answers.
    lumora::readyStateHandler = nullptr;
    QCOMPARE(sink.Invoke(0, iid, 0, 1, &params, nullptr, nullptr, nullptr), lumora::kDispatchOk);
    QCOMPARE(seen.calls.size(), 1);
}

void TestReadyState::handlerSeesEveryState_data() {
    QTest::addColumn<QByteArray>("url");  // empty: a port nobody listens on
    QTest::addColumn<QList<int>>("states");
    QTest::addColumn<int>("finalState");

    // A body adds state 3 between 2 and 4; a 204 skips it, and a failed connect goes straight from
    // 1 to 4.
    QTest::newRow("response with a body") << QByteArray("/body") << QList<int>{1, 2, 3, 4} << 4;
    QTest::newRow("response without a body") << QByteArray("/empty") << QList<int>{1, 2, 4} << 4;
    QTest::newRow("nobody listening: opened, then done") << QByteArray() << QList<int>{1, 4} << 4;
}

void TestReadyState::handlerSeesEveryState() {
    QFETCH(QByteArray, url);
    QFETCH(QList<int>, states);
    QFETCH(int, finalState);

    HttpRequest request;
    // A new request is in state 0 until Open.
    QCOMPARE(request.GetReadyState(), 0);
    request.SetReadyStateHandler(RecordState);
    // Port 1 on loopback serves as the port nobody listens on.
    request.Open("GET", url.isEmpty() ? QByteArray("http://127.0.0.1:1/") : server_.Url(url));
    request.Send();
    // Send returns only after the request has finished, so the final state can be read at once.
    QCOMPARE(request.GetReadyState(), finalState);
    std::lock_guard lock(seen.mutex);
    QCOMPARE(seen.states, states);
    for (const SeenCall& call : seen.calls) {
        // Every notification, whatever the state, arrives with the same dispatch id and method
        // flag.
        QCOMPARE(call.block.dispId, lumora::kDispatchIdValue);
        QCOMPARE(call.block.flags, lumora::kDispatchMethod);
    }
}

void TestReadyState::handlerIsProcessWide() {
    const qint32 start = lumora::sinkRefCount;
    // Held in a unique_ptr so it can be destroyed at a chosen point and its reference release
    // checked.
    auto first = std::make_unique<HttpRequest>();
    first->SetReadyStateHandler(RecordState);
    QCOMPARE(lumora::sinkRefCount.load(), start + 1);  // the component holds the sink
    first->SetReadyStateHandler(RecordState);
    QCOMPARE(lumora::sinkRefCount.load(), start + 1);  // the same sink, held once

    {
        // A handler set through another object replaces the first one for both.
        HttpRequest second;
        // The second object takes its own sink reference and installs CountCall over RecordState
        // for every request.
        second.SetReadyStateHandler(CountCall);
        QCOMPARE(lumora::sinkRefCount.load(), start + 2);
        // The request runs through first while CountCall is the installed handler.
        first->Open("GET", server_.Url("/body"));
        first->Send();
    }
    // Destroying second gives up only its own reference; first still holds one.
    QCOMPARE(lumora::sinkRefCount.load(), start + 1);
    {
        std::lock_guard lock(seen.mutex);
        // All four states of the "/body" request went to CountCall and none to RecordState.
        QCOMPARE(seen.secondHandlerCalls, 4);
        QVERIFY(seen.states.isEmpty());
    }
    first.reset();
    QCOMPARE(lumora::sinkRefCount.load(), start);
    // The handler is global, so it is reset to keep it from reaching later tests.
    lumora::readyStateHandler = nullptr;
}

// Unlike the app-less main of the other test, this one builds a QCoreApplication without a GUI.
QTEST_GUILESS_MAIN(TestReadyState)
#include "tst_readystate.moc"

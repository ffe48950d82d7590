/*
 * Forwards every method call and property read of the two bus interfaces to the parent service,
 * which holds all state and decides what each request does. The adaptors keep only the service
 * pointer. Passing the service to the QDBusAbstractAdaptor base makes the service their parent, so
 * registering the service exports them and they are destroyed with it.
 */
#include "mpris/MprisAdaptors.h"

#include "mpris/MprisService.h"

namespace lumora {

MprisRootAdaptor::MprisRootAdaptor(MprisService* service)
    : QDBusAbstractAdaptor(service), service_(service) {}

void MprisRootAdaptor::Raise() {
    service_->Raise();
}

void MprisRootAdaptor::Quit() {
    service_->Quit();
}

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService* service)
    : QDBusAbstractAdaptor(service), service_(service) {}

QString MprisPlayerAdaptor::PlaybackStatus() const {
    return service_->PlaybackStatus();
}

QVariantMap MprisPlayerAdaptor::Metadata() const {
    return service_->Metadata();
}

double MprisPlayerAdaptor::Volume() const {
    return service_->Volume();
}

void MprisPlayerAdaptor::SetVolume(double volume) {
    service_->SetVolume(volume);
}

qlonglong MprisPlayerAdaptor::Position() const {
    return service_->Position();
}

void MprisPlayerAdaptor::Next() {
    service_->Next();
}

void MprisPlayerAdaptor::Pause() {
    service_->Pause();
}

void MprisPlayerAdaptor::PlayPause() {
    service_->PlayPause();
}

void MprisPlayerAdaptor::Stop() {
    service_->Stop();
}

void MprisPlayerAdaptor::Play() {
    service_->Play();
}

}  // namespace lumora

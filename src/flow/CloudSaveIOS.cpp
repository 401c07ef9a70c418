// The cloud save (nothing to store into on these platforms).
#include "flow/CloudSaveIOS.h"

#include "engine/CachedInstance.h"

engine::Handle<CloudSaveIOS> CloudSaveIOS::instance;

CloudSaveIOS* CloudSaveIOS::Get() { return engine::CachedInstance(instance); }

void CloudSaveIOS::Awake() { instance = this; }

void CloudSaveIOS::SendValueToCloud(int) {}

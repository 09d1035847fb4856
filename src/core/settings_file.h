#pragma once
// The local settings file of a PC: database server, station mode, database and update
// settings. Sections and keys compare without regard to case.

#include "core/database.h"

#include <QString>
#include <array>

namespace velmora {

// [HUB]: what only velmora-hub reads.
struct HubSettings
{
    // Whose printer settings rows the hub prints with ("setup_srl" of "Tsystem_setup");
    // empty: the server's own adapter address.
    QString workstation;
    // PdaPort, PickingPort, PhonePort, AppPort: 0 takes any free port (tests), -1 marks a
    // value that is no port number.
    std::array<int, 4> ports{5201, 5301, 5401, 5501};
    static constexpr std::array<const char*, 4> kPortKeys{"PdaPort", "PickingPort", "PhonePort", "AppPort"};
};

struct LocalSettings
{
    QString serverAddress;   // [SERVER_IP] IP
    QString stationMode;     // [Type] S_C; empty reads as "C"
    DbConfig db;             // [DATABASE] Driver, Path, Name, User, Password, Port, Schema
    QString updateLocation;  // [UPDATE] Location: path or http(s) URL of the update information
    QString updatePublicKey; // [UPDATE] PublicKey: hex Ed25519 key that signs updates
    QString updateCheckUrl;  // [UPDATE] ChecksumLocation: trusted source of SHA-256 checksums
    // [DEVICES] MaxConnections: open connections per device port; partners' ordering apps
    // stay connected while the app is open, so a centre with many partners needs many.
    int deviceMaxConnections = kDefaultDeviceMaxConnections;
    // [DEVICES] MaxConnectionsPerAddress: open connections one peer address may hold per
    // port, so that one host cannot take a port from the other devices.
    int deviceMaxPerAddress = kDefaultDeviceMaxPerAddress;
    // [DEVICES] IdleTimeout: seconds a connection that has not logged in may stay without
    // sending a complete request (0: no limit).
    int deviceIdleTimeoutS = kDefaultDeviceIdleTimeoutS;
    // [DEVICES] SignUpsPerAddress, SignUpsPerHour: ordering app sign-ups one address, and
    // all addresses together, may make within an hour; WaitingSignUps: signed-up partners
    // waiting for approval beyond which no sign-up is taken (0: none at all).
    int signUpsPerAddress = kDefaultSignUpsPerAddress;
    int signUpsPerHour = kDefaultSignUpsPerHour;
    int waitingSignUps = kDefaultWaitingSignUps;

    HubSettings hub;

    static constexpr int kDefaultDeviceMaxConnections = 1000;
    static constexpr int kDefaultDeviceMaxPerAddress = 50;
    static constexpr int kDefaultDeviceIdleTimeoutS = 60;
    static constexpr int kDefaultSignUpsPerAddress = 3;
    static constexpr int kDefaultSignUpsPerHour = 30;
    static constexpr int kDefaultWaitingSignUps = 200;

    bool usesServer() const { return db.driver == u"QPSQL"; }
};

// The platform's path: C:\Velmora\wexa_cver.ini on Windows, else
// $XDG_CONFIG_HOME/velmora/wexa_cver.ini.
QString defaultSettingsPath();
// The path named by --config FILE among the arguments, else the platform's path.
QString settingsPathFromArguments(const QStringList& arguments);

// The staff password key file beside a settings file: "velmora.key" in the same folder.
QString staffKeyPath(const QString& settingsPath);
// The key in the file (32 bytes), or empty when the file is missing or holds no key.
QByteArray readStaffKey(const QString& keyPath);
// Writes a key file readable by its owner only; false with the reason in *error.
bool writeStaffKey(const QString& keyPath, const QByteArray& key, QString* error = nullptr);

// Reads the file (and the staff password key beside it into db.staffKey); false when it
// does not exist or cannot be read.
bool readLocalSettings(const QString& path, LocalSettings& out);
// Creates the file with [SERVER_IP] IP and [Type] S_C both empty unless it exists.
bool createSettingsFileIfMissing(const QString& path);
// Writes one value, keeping the rest of the file.
bool writeSetting(const QString& path, const QString& section, const QString& key, const QString& value);

} // namespace velmora

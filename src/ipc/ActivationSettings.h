#pragma once

#include <QByteArray>
#include <QString>

// Settings of device activation. Batch size and cipher vector live in "config.cfg"; the dialog's
// options in "setting.cfg". The passwords themselves never go to either file: they live in the
// secret store under the keys below.
struct ActivationSettings
{
    static constexpr int kDefaultMaxCount = 30;

    int maxCount = kDefaultMaxCount;          // "IpcActivate/MAXCOUNT": cameras per batch
    QByteArray iv;                            // "IpcActivate/IV": devices expect the built-in vector
    int questionsMaxCount = kDefaultMaxCount; // "IpcSetSQA/MAXCOUNT": cameras per security-question batch

    // Reads "config.cfg" in the program's writable folder; a missing or non-positive batch size is
    // replaced by the default and written back (both batch sizes).
    static ActivationSettings load();
    static ActivationSettings loadFrom(const QString& configPath);
};

// The dialog's remembered choices in "setting.cfg" (section "ACTIVATION").
struct ActivationOptions
{
    bool savePassword = false;         // "SAVEPASSWORD"
    bool passwordShown = false;        // "PASSWORDMODE" 1
    bool confirmPasswordShown = false; // "CONFIRMPASSWORDMODE" 1

    static ActivationOptions load();
    void save() const;
};

namespace ActivationSecrets {
// The remembered activation password.
QString rememberedKey();
// A password preset for activation by whoever prepared this copy of the program.
QString presetKey();
// A preset written into "config.cfg" by hand ("ActivatePassword/PASSWORD"), to be moved to the secret
// store. Empty when there is none.
QString presetFromConfig(const QString& configPath);
// Blanks the preset in the file; only once the secret store holds it, or it would be lost.
void blankPresetInConfig(const QString& configPath);
} // namespace ActivationSecrets

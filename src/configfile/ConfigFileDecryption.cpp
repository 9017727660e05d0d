/*
 * Routes each file type to its decryptor: NVR configuration archives go to NvrConfigArchive, and
 * the other types go to ConfigTextDecryptor with either the user's password or the diagnose pass
 * phrase.
 */
#include "configfile/ConfigFileDecryption.h"

#include "configfile/ConfigTextDecryptor.h"
#include "configfile/NvrConfigArchive.h"

bool typeNeedsPassword(ConfigFileType type)
{
    return type == ConfigFileType::IpcConfig;
}

DecryptResult decryptConfigFile(ConfigFileType type, const QString& path, const QByteArray& password,
                                const DecryptSettings& settings)
{
    // NVR archives use the settings' archive pass phrase and ignore password.
    if (type == ConfigFileType::NvrConfig)
        return NvrConfigArchive(settings.nvrArchivePassPhrase).extract(path);

    DecryptResult result;
    const QByteArray key = typeNeedsPassword(type) ? password : settings.diagnosePassPhrase;
    result.code = ConfigTextDecryptor(settings).decryptFile(path, key, &result.error);
    // outputPath stays empty unless the decryption succeeded.
    if (result.code == DecryptOk)
        result.outputPath = ConfigTextDecryptor::outputPathFor(path);
    return result;
}

/*
 * Plays .wav files through Qt Multimedia, each in its own QSoundEffect parented to the
 * application, and lets tests install another player. soundPlayer returns the installed player or,
 * with none installed, the file-level Qt one. stop reaches every effect still alive through the
 * application's children.
 */
#include "platform/qt/Sound.h"

#include <QCoreApplication>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>
#include <system_error>

namespace platform {
namespace {

class QtSoundPlayer : public SoundPlayer {
public:
    void play(const std::filesystem::path& wavFile) override
    {
        std::error_code error;
        // A missing file or a missing application object means nothing plays.
        if (!std::filesystem::is_regular_file(wavFile, error) || !QCoreApplication::instance())
            return;
        if (QMediaDevices::audioOutputs().isEmpty())
            return;
        // Each sound owns its effect until it has played (or failed to load), so that
        // sounds may overlap.
        auto* effect = new QSoundEffect(QCoreApplication::instance());
        QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
            // The effect deletes itself once it stops playing, whether it finished or stop cut it
            // short.
            if (!effect->isPlaying())
                effect->deleteLater();
        });
        QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect] {
            // A source that fails to load never starts playing, so its effect is freed here
            // instead.
            if (effect->status() == QSoundEffect::Error)
                effect->deleteLater();
        });
        // Both connections exist before the source is set, so no status change can be missed.
        effect->setSource(QUrl::fromLocalFile(QString::fromStdString(wavFile.string())));
        effect->play();
    }

    void stop() override
    {
        // Only direct children of the application are stopped, which are the effects play creates;
        // stopping fires playingChanged and so deletes each one.
        if (auto* app = QCoreApplication::instance())
            for (QSoundEffect* effect : app->findChildren<QSoundEffect*>(Qt::FindDirectChildrenOnly))
                effect->stop();
    }
};

QtSoundPlayer g_qtPlayer;
SoundPlayer* g_player = nullptr;

}  // namespace

SoundPlayer& soundPlayer()
{
    return g_player ? *g_player : g_qtPlayer;
}

void setSoundPlayer(SoundPlayer* player)
{
    g_player = player;
}

}  // namespace platform

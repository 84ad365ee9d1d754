// Headers nearly every unit includes, compiled once per target (see kiv_precompile in
// KivTargets.cmake). Only stable system headers belong here: a project header would make every
// unit of a target recompile when it changes.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPainter>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

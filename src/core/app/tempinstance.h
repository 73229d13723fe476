#pragma once

#include <QString>

// The private temporary folder of this process. Every running instance of the program
// works in a folder of its own under the shared temporary root
// (<system temp>/<title>/instance-<pid>/, mode 0700), next to a lock file
// (instance-<pid>.lock) that it holds while it lives. An instance removes only its own
// folder; a folder whose lock nobody holds is a leftover of an instance that is gone
// (ended without its closing sequence, crashed, killed) and is removed by the next
// instance that starts.
namespace TempInstance {

// The folder name of this process under the root ("instance-<pid>").
QString FolderName();

// Makes the root (mode 0700 when new), takes this process's lock, makes its folder
// empty and private, and removes the leftovers of instances that are gone. Done once
// per root and process; later calls only make the folder again when it was removed.
// False when the folder cannot be made or locked.
bool Claim(const QString &root);

// The closing of this instance: removes its folder with everything in it and gives up
// its lock (removing the lock file).
void Release(const QString &root);

// Removes the folders (and lock files) under root whose instance is gone; the folders
// of running instances, this one's included, stay. Returns how many were removed.
int RemoveLeftovers(const QString &root);

} // namespace TempInstance

/* cgroup.h: the directories of the process's control group.
 *
 * The group is the one /proc/self/cgroup names: the version 2 line
 * "0::path", and the version 1 line of the controller asked.  Its directory
 * is found below every mount of that hierarchy in /proc/self/mountinfo,
 * whatever the mount point (/sys/fs/cgroup, /sys/fs/cgroup/cpu,cpuacct, a
 * container's own view), with the mount's root taken off the group's path.
 * A limit set on a group holds for the groups below it, so the group's
 * directory and every directory above it up to the mount are visited.
 */
#ifndef KAVOR_CGROUP_H
#define KAVOR_CGROUP_H

/* a directory of the group; v2 is 1 in the version 2 hierarchy, 0 in the
   controller's version 1 hierarchy */
typedef void (*CgroupFn)(const char *dir, int v2, void *ctx);

/* calls fn for the directory of the process's group and for each above it
   up to the mount, in every mount of the version 2 hierarchy and of the
   version 1 hierarchy of the controller ("memory", "cpu"); the files,
   /proc/self/cgroup and /proc/self/mountinfo included, are read under
   root ("" for the running system) */
void VisitCgroup(const char *root, const char *controller, CgroupFn fn, void *ctx);

#endif

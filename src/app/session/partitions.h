// Partitions of n objects (communities, or OTU types) into k groups: the
// dialog that defines one, the reader that cuts a stored clustering record
// into k groups, and the managers of the ten community partitions and ten
// OTU-type partitions a session keeps.
//
// A partition as the dialog fills it: the group count k, the 1-based group of
// each object (membership, n ints) and one label of at most 4 characters per
// group (labels[g - 1], rows of kGroupLabelRoom characters).
#pragma once

// The "SET GROUP PARTITION" dialog.  `what` ("communities" or "CSTs") is shown
// in the prompts and sets whichObj to 'r' for "communities", 'c' otherwise.
// k is asked in the range 1 to n (0 only when there are no objects); labels
// are given by default ("%d") or typed; the membership comes from a stored
// clustering record when the track file names one (hasReClus / hasCstClus),
// from counts of objects ordered by groups, or from one group label per object.
// labels needs room for n labels, membership for n ints.
void SettingAnyGroups(int n, int* k, int* membership, char** labels, const char* what);

// Cuts the clustering record whichReClus (kind 'r') or whichCstClus (any other
// kind), in the folder volumeName, into k groups: the fusions are replayed in
// order until k groups are left, then the groups are renumbered 1 to k in the
// order of their codes.  The record holds n - 1 fusions, each a level, a count
// c and c 1-based object numbers.  A record that cannot be opened raises fatal
// code 4; a short or malformed one (an object number outside 1 .. n, or
// fusions that do not leave exactly k groups) raises fatal code 2.
void GetPartition(int n, int k, int* membership, char kind);

// The manager of the community partitions: select, show, modify or create
// (up to 10); on leaving after a change the current partition is renewed, the
// dependent results reset and the track file saved with its full record.
void IFGroupMembership();
// The same for the OTU-type partitions, over the OTU types of a hierarchical
// level (rcst of that level).
void IFGroupCstMembershipNEW();
// Shows the current OTU-type partition and lets the user redefine it.
void IFGroupCstMembership();

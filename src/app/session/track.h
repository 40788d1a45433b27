// The track file of a session (sessionName + trackExt, name in whichTrack):
// the formatted-data file the session uses and, after a functional analysis,
// the settings and partitions of that analysis.
//
// The short record is two lines: whichFormda and the tag "07Jul17".  The full
// record goes on with the result-file names, the analysis options, the
// result-present flags, the trait order and group counts, the community and
// OTU-type partitions, the community selection and the moving-window size,
// one field per line ("%s\n", "%d\n"; lists as "%d " / "%s " then "\n").
#pragma once

constexpr const char* trackExt = "Trk.txt";
constexpr const char* versionTrack = "07Jul17";

// Rewrites the whole track file: the short record, and the full record when
// `full` is not 0.  The file is replaced only when every write succeeded: a
// file that cannot be created raises fatal code 4 (after "\ncan't open %s \n"),
// a failed write fatal code 3, and the previous file stays intact.
void WriteTrack(char full);

// Reads the track file into the program-wide variables.  Another tag than
// "07Jul17" prints the compatibility warning and only whichFormda is taken; a
// short record stops after the tag.  The arrays that receive the values must
// exist for the current sizes (OpenFormda makes them).  A file that cannot be
// opened raises fatal code 4; a missing or malformed item, a partition count
// above 10, a partition index outside 0 .. 9, a group count above the
// communities (OTUs) or a level outside 1 .. nch raises fatal code 2.
void ReadTrack();

/*
 * Holds the wording that asks for five sets of logistic parameters and describes them in the
 * results. There is only constant data here: no function runs, and the strings do not change after
 * start-up. A row matches one LogisticSourceKind value, and its strings are either plain questions
 * or printf formats that the code using the table must fill in. Each row covers two paths:
 * parameters read from a file, and parameters drawn at random within a range of centres and a
 * range of slopes. The header has to be included, because its extern declaration gives the const
 * table external linkage; without it the array would be local to this file.
 */
#include "app/simulation/logistic_sources.h"

namespace {

// The survival, density dependence and age rows share this prompt, so an edit here changes all
// three; the dispersal row has its own wording and the inertia row counts sites. The single %d
// takes an int, the number of OTUs. It should stay the only conversion, because the other rows'
// filePrompt strings take the same one argument, and a literal percent sign would have to be
// doubled. The array has static storage, so the pointers to it in the table stay valid for the
// whole run. Adjacent literals are joined with nothing between them, so each piece carries its own
// trailing space.
const char kOTUParamFilePrompt[] =
    "Name of the file with a matrix of %d OTU with the two parameters of the logistic function for "
    "each OTU: \nThe parameters are: (1) center: the position of the center of antisymmetry (0 = "
    "xmin, 1 = xmax) and (2) slope of the tangent in the center of antisymmetry of the function "
    "(<0) )\n";

}  // namespace

// Rows follow the order of LogisticSourceKind: kInertiaSource is 1 and selects the second row, the
// one with perSite true. Fields are filled by position and eight of them are strings, so two
// swapped texts still compile and show up only as wrong output. In fileHeading the number comes
// before the file name. The dispersal, density and age rows have no %s, and printf ignores a name
// passed after the number, so one argument list fits all five rows. Both range strings take two
// doubles, minimum first. The survival generatedHeading ends without a newline, so whatever is
// written next continues on its line.
const LogisticSourceTexts kLogisticSourceTexts[5] = {
    {false,
     "Specify for each OTU the parameters for local seed dispersal kernel (d), or generate the "
     "parameters (center and slope) of the logistic function at random (r)? d/r ",
     "Name of the file with a matrix of %d OTU with the two parameters of the logistic "
     "function for each OTU: \nThe parameters are: (1) center: the position of the "
     "center of antisymmetry of the function (0 = xmin, 1 = xmax) and (2) slope of the "
     "tangent in the center of antisymmetry (<0) )\n",
     "Specify the minimum and maximum center of antisymmetry of the logistic function for "
     "the dispersal kernel (0-1, values approaching one result in farther high dispersal "
     "probabilities): ",
     "Specify the range for the slope (negative) in the center of antisymmetry of the "
     "logistic function for the dispersal kernel (<0, more negative values result in "
     "steeper descending): ",
     "\nSpecified parameters for local dispersal kernel (center and slope of the logistic "
     "function) for %d OTUs:\n",
     "\nSpecified range for the center of antisymmetry of the logistic function for the "
     "dispersal kernel (0-1):\tminimum=\t%g\tmaximum=\t%g\n",
     "Specified range for the negative slope of the logistic function for the dispersal "
     "kernel:\tminimum=\t%g\tmaximum=\t%g\n",
     "\nRandomly generated seed dispersal kernel parameters (%d OTUs, center and slope of "
     "the logistic function):\n"},
    {true,
     "Specify for each site the parameters for the inertia to community effects on ecosystem "
     "conditions, or generate the parameters (center and slope) of the logistic function at random "
     "(r)? d/r ",
     "Name of the file with a matrix of %d sites with the two parameters of the logistic "
     "function for each site: \nThe parameters are: (1) center: the position of the "
     "center of antisymmetry of the function (0 = xmin, 1 = xmax) and (2) slope of the "
     "tangent in the center of antisymmetry (<0) )\n",
     "Specify the minimum and maximum center of antisymmetry of the logistic function for "
     "site inertia (0-1, values approaching one result in sustained high inertia of "
     "environmental variables even under increased community changes): ",
     "Specify the range for the slope (negative) in the center of antisymmetry of the "
     "logistic function for site inertia (<0, more negative values result in steeper "
     "decrease in inertia of environmental variables affected by community changes): ",
     "\nSpecified parameters center and slope of the logistic function relating "
     "probability of change to distance between current and expected value for "
     "ecosystem variables in %d sites (file %s):\n",
     "\nSpecified range for the center of antisymmetry (0-1) of the logistic function for site "
     "inertia probability:\tminimum=\t%g\tmaximum=\t%g\n",
     "Specified range for the negative slope of the logistic function for site inertia "
     "probability:\tminimum=\t%g\tmaximum=\t%g\n",
     "\nRandomly generated site inertia parameters (%d sites, center and slope of the "
     "logistic function):\n"},
    {false,
     "Specify for each OTU the parameters (center and slope) of the logistic function relating "
     "probability of survival to distance between OTU traits and expected community traits (d), or "
     "generate the parameters at random (r)? d/r ",
     kOTUParamFilePrompt,
     "Specify the minimum and maximum center of antisymmetry of the logistic function for the "
     "survival probability (0-1, values approaching one result in same survival probabilities for "
     "traits farther from optimal): ",
     "Specify the range for the slope (negative) in the center of antisymmetry of the logistic "
     "function for the survival probability (<0, more negative values result in steeper "
     "descending): ",
     "\nSpecified parameters center and slope of the logistic the function relating "
     "probability of survival to distance between OTU traits and expected community "
     "traits for %d OTUs (file %s):\n",
     "\nSpecified range for the center of antisymmetry (0-1) of the logistic function for "
     "survival probability:\tminimum=\t%g\tmaximum=\t%g\n",
     "Specified range for the negative slope of the logistic function for survival "
     "probability:\tminimum=\t%g\tmaximum=\t%g\n",
     "\nRandomly generated parameters (center and slope) of the logistic function "
     "relating probability of survival to distance between OTU traits and expected "
     "community traits for %d OTUs (per trait):"},
    {false,
     "Specify for each OTU the parameters for the density dependence function (d), or generate the "
     "parameters (center and slope) of the logistic function at random (r)? d/r ",
     kOTUParamFilePrompt,
     "Specify the minimum and maximum center of antisymmetry of the logistic function for density "
     "dependence (0-1, values approaching one result in high survival probabilities at high "
     "population densities : ",
     "Specify the range for the slope (negative) in the center of antisymmetry of the logistic "
     "function for density dependence (<0, more negative values result in steeper descending): ",
     "\nSpecified density dependence parameters for %d OTUs, with the center and slope of "
     "the logistic function for the probabilities:\n",
     "\nSpecified range for the center of antisymmetry (0-1) of the logistic function for "
     "density dependence:\tminimum=\t%g\tmaximum=\t%g\n",
     "Specified range for the negative slope of the logistic function for density "
     "dependence:\tminimum=\t%g\tmaximum=\t%g\n",
     "\nRandomly generated density dependence parameters for %d OTUs, with center and "
     "slope of the logistic function:\n"},
    {false,
     "Specify for each OTU the parameters for the age-related survivorship function (d), or "
     "generate the parameters (center and slope) of the logistic function at random (r)? d/r ",
     kOTUParamFilePrompt,
     "Specify the minimum and maximum center of antisymmetry of the logistic function for "
     "age-related survivorship (0-1, values approaching one result in high survival probabilities "
     "at old ages: ",
     "Specify the range for the slope (negative) in the center of antisymmetry of the logistic "
     "function for age-related survivorship (<0, more negative values result in steeper descending "
     "with age): ",
     "\nSpecified age-related survivorship curve parameters for %d OTUs, with the center "
     "and slope of the logistic function for the probabilities:\n",
     "\nSpecified range for the center of antisymmetry (0-1) of the logistic function for "
     "age-related survivorship curves:\tminimum=\t%g\tmaximum=\t%g\n",
     "Specified range for the negative slope of the logistic function for age-related "
     "survivorship curve:\tminimum=\t%g\tmaximum=\t%g\n",
     "\nRandomly generated age-related survivorship curve parameters for %d OTUs, with "
     "the center and slope of the logistic function for the probabilities:\n"},
};

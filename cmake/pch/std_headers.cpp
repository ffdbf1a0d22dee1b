// The owner of the libraries' precompiled standard headers: a library only so that they are made
// with the options of the libraries.
